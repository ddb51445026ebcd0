/*
 * Builds a table of point pictograms from a compact text notation, then either draws them on a
 * device context or returns them as figures that need no device. Each row of kRows lists the
 * indices that share one step text. Parser turns that text into Steps once, when Pictograms()
 * first builds the Table; the Table checks that every index in range gets exactly one row, and it
 * keeps the brush and font steps apart. DrawPointSymbol walks an index's steps around a screen
 * point and converts each offset to pixels; off the surface it only repeats the brush and font
 * choices. PictogramFigures walks the same steps in the pictogram's own coordinates and turns them
 * into paths, fills, ellipses and text.
 */
#include "symbols/pictograms.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "core/view.h"
#include "platform/device_context.h"

namespace qv {

namespace {

// The pictograms by index, in the notation of pictograms.h.  Indices that
// share a row draw the same pictogram.  The mosque's arc (81) starts at
// k = 746, the width of the map image, so it never turns with the window.
struct Row {
  // A list of pictogram indices separated by commas (spaces allowed), read with strtol by Table;
  // every index listed here gets the same parsed steps.
  const char* indices;
  // The steps in the notation read by Parser, separated by semicolons; an empty text parses to no
  // steps, so those indices draw nothing and give no figures.
  const char* steps;
};
// The order of rows does not matter, because each row names its own indices; Table throws if an
// index appears in two rows or in none.
const Row kRows[] = {
    {"0", "rect [-1,-1,1,1]"},  // 点
    {"1", "line (-4,2) (4,2) (0,-5) (-4,2); rect [-1,-1,1,1]"},  // 三角点
    {"2, 3, 4", "line (-4,-2) (4,-2) (0,5) (-4,-2); rect [-1,-1,1,1]"},  // 土堆三角点, 小三角点, 土堆小三角点
    {"5", "rect [-3,-3,3,3]; rect [-1,-1,1,1]"},  // 导线点
    {"6", "rect [-3,-3,3,3]; rect [-1,-1,1,1]; line (-1,-3) (-1,-5); "
          "line (1,-3) (1,-5); line (-1,3) (-1,5); line (1,3) (1,5); "
          "line (-3,-1) (-5,-1); line (3,-1) (5,-1); line (-3,1) (-5,1); "
          "line (3,1) (5,1)"},  // 土堆导线点
    {"7", "ellipse [-3,-3,3,3]; line (-6,0) (-3,0); line (6,0) (3,0); "
          "line (0,-3) (0,-6); line (0,3) (0,6); rect [-1,-1,1,1]"},  // 埋石点图根点
    {"8", "ellipse [-3,-3,3,3]; rect [-1,-1,1,1]"},  // 不埋石点图根点
    {"9", "ellipse [-4,-4,4,4]; line (-3,-3) (3,3); line (-3,3) (3,-3); "
          "rect [-1,-1,1,1]"},  // 水准点
    {"10", "ellipse [-2,-2,2,2]; line (-4,2) (4,2) (0,-5) (-4,2); rect [-1,-1,1,1]"},  // GPS点
    {"11", "line (0,2) (3,4) (2,0) (5,-2) (1,-2) (0,-5) (-1,-2) (-5,-2) (-2,0) (-3,4) (0,2); "
           "rect [-1,-1,1,1]"},  // 天文点
    {"12", ""},  // ------------
    {"13", "line (0,0) (0,-6); line (-3,0) (-3,-6); line (3,0) (3,-6); "
           "arc centre (0.0,-6.0) radius 3.0 k=0..179 then (-3.0,-6.0)"},  // 地面上的窑洞
    {"14", "line (-3.0,-9.0) (3.0,-9.0); line (0,0) (0,-6); line (-3,0) (-3,-6); "
           "line (3,0) (3,-6); "
           "arc centre (0.0,-6.0) radius 3.0 k=0..179 then (-3.0,-6.0)"},  // 地面下的窑洞
    {"15", "line (-6.0,0) (6.0,0); "
           "arc centre (0.0,0.0) radius 5.0 k=0..179 then (-5.0,0)"},  // 蒙古包
    {"16", "ellipse [-6,-6,6,6]; ellipse [-4,-4,4,4]; line (-4.0,-4.0) (4.0,4.0)"},  // 通风口
    {"17", "line (-2.0,-2.0) (-2.0,2.0) (2.0,2.0) (2.0,-2.0) (-2.0,-2.0)"},  // 门墩（方）
    {"18", "ellipse [-3,-3,3,3]"},  // 门墩（圆）
    {"19", "ellipse [-5,-5,5,5]; ellipse [-2,-2,2,2]; ellipse [-1,-1,1,1]"},  // 钻孔
    {"20", "line (-2.0,-3.0) (-2.0,4.0); line (2.0,3.0) (2.0,-4.0); "
           "line (-4.0,-2.0) (4.0,-2.0); line (-4.0,2.0) (4.0,2.0); "
           "line (-2.0,2.0) (2.0,-2.0)"},  // 探井
    {"21", "ellipse [-6,-6,6,6]; line (-2.0,-2.0) (3.0,3.0); "
           "line (-2.0,2.0) (3.0,-3.0); line (-3.0,-1.0) (0,-4.0); "
           "line (3.0,-1.0) (0,-4.0)"},  // 竖井井口1
    {"22", "line (-5.0,-4.0) (-5.0,4.0) (5.0,4.0) (5.0,-4.0) (-5.0,-4.0); "
           "line (-2.0,-2.0) (3.0,3.0); line (-2.0,2.0) (3.0,-3.0); "
           "line (-3.0,-1.0) (0,-4.0); line (3.0,-1.0) (0,-4.0)"},  // 竖井井口2
    {"23", "ellipse [-6,-6,6,6]; line (0,-6.0) (0,-12.0); "
           "line (0,-12.0) (-3.0,-8.0); line (0,-12.0) (3.0,-8.0); "
           "line (-2.0,-2.0) (3.0,3.0); line (-2.0,2.0) (3.0,-3.0); "
           "line (-3.0,-1.0) (0,-4.0); line (3.0,-1.0) (0,-4.0)"},  // 竖井井口3
    {"24, 29", "line (-4.0,0) (-1.0,0) (-1.0,-10.0); line (4.0,0) (1.0,0) (1.0,-10.0); "
               "line (3.0,-3.0) (1.0,-3.0); line (3.0,-6.0) (1.0,-6.0); "
               "line (-3.0,-3.0) (-1.0,-3.0); line (-3.0,-6.0) (-1.0,-6.0)"},  // 斜井井口, 废斜井井口
    {"25", "line (-6.0,4.0) (-5.0,4.0) (-5.0,-4.0) (5.0,-4.0) (5.0,4.0) (7.0,4.0); "
           "line (-2.0,-2.0) (3.0,3.0); line (-2.0,2.0) (3.0,-3.0); "
           "line (-3.0,-1.0) (0,-4.0); line (3.0,-1.0) (0,-4.0)"},  // 平峒洞口
    {"26", "line (-2.0,-2.0) (3.0,3.0); line (-2.0,2.0) (3.0,-3.0); "
           "line (-3.0,-1.0) (0,-4.0); line (3.0,-1.0) (0,-4.0)"},  // 小矿井
    {"27", "ellipse [-6,-6,6,6]; line (-2.0,-2.0) (3.0,3.0); "
           "line (-2.0,2.0) (3.0,-3.0); line (-3.0,1.0) (0,4.0); "
           "line (3.0,1.0) (0,4.0)"},  // 废竖井井口1
    {"28", "line (-5.0,-4.0) (-5.0,4.0) (5.0,4.0) (5.0,-4.0) (-5.0,-4.0); "
           "line (-2.0,-2.0) (3.0,3.0); line (-2.0,2.0) (3.0,-3.0); "
           "line (-3.0,1.0) (0,4.0); line (3.0,1.0) (0,4.0)"},  // 废竖井井口2
    {"30", "line (-6.0,4.0) (-5.0,4.0) (-5.0,-4.0) (5.0,-4.0) (5.0,4.0) (7.0,4.0); "
           "line (-2.0,-2.0) (3.0,3.0); line (-2.0,2.0) (3.0,-3.0); "
           "line (-3.0,1.0) (0,4.0); line (3.0,1.0) (0,4.0)"},  // 废平峒洞口
    {"31", "line (-2.0,-2.0) (3.0,3.0); line (-2.0,2.0) (3.0,-3.0); "
           "line (-3.0,1.0) (0,4.0); line (3.0,1.0) (0,4.0)"},  // 废小矿井
    {"32", "black; poly (-4.0,0) (0,-12.0) (4.0,0); white; ellipse [-4,-4,4,4]"},  // 盐井
    {"33", "ellipse [-5,-5,5,5]"},  // 油气井
    {"34", "black; rect [-2.0,0,2.0,-5.0]; "
           "line (0,-5.0) (7.0,-15.0) (7.0,-10.0) (5.0,-10.0); white"},  // 起重机
    {"35", "line (-4.0,0) (0,-12.0) (4.0,0); black; ellipse [-4,-4,4,4]; white"},  // 塔形建筑物
    {"36", "line (-4.0,0) (4.0,0); line (-2.0,0) (-2.0,-6.0); "
           "line (2.0,0) (2.0,-6.0); rect [-4.0,-4.0,4.0,-8.0]; "
           "line (0,-8.0) (0,-12.0)"},  // 水塔
    {"37", "line (-5.0,0) (5.0,0); black; poly (-3.0,0) (0,-17.0) (3.0,0); "
           "rect [-4.0,-7.0,5.0,-11.0]; white; line (0,-19.0) (5.0,-22.0)"},  // 水塔烟囱
    {"38", "line (-5.0,0) (5.0,0); black; poly (-3.0,0) (0,-17.0) (3.0,0); white; "
           "line (0,-19.0) (5.0,-22.0)"},  // 烟囱
    {"39", "arc centre (0.0,0.0) radius 4.0 k=0..360; "
           "fan (0,0) centre (0.0,0.0) radius 4.0 k=0..180"},  // 油气罐
    {"40", "line (-4.0,0) (-4.0,-4.0) (4.0,-4.0) (4.0,1.0); line (0,-4.0) (0,-8.0); "
           "line (-4.0,-8.0) (5.0,-8.0)"},  // 露天设备
    {"41", "arc centre (0.0,0.0) radius 4.0 k=0..360; "
           "line (0,-8.0) (0,0) (6.0,6.0); line (0,0) (-6.0,6.0)"},  // 粮仓
    {"42", "line (3.0,0) (0,0) (0,-13.0); line (-3.0,-10.0) (4.0,-6.0); "
           "line (-3.0,-7.0) (4.0,-11.0)"},  // 风车
    {"43", "ellipse [-4,-4,4,4]; line (0,-4.0) (0,-7.0) (3.0,-7.0); "
           "line (0,4.0) (0,7.0) (-3.0,7.0); line (-4.0,0) (-7.0,0) (-7.0,-3.0); "
           "line (4.0,0) (7.0,0) (7.0,3.0)"},  // 水车
    {"44", "ellipse [-4,-4,4,4]; line (0,-4.0) (-8.0,-4.0); line (0,4.0) (6.0,4.0)"},  // 抽水机站
    {"45", "ellipse [-7,-7,7,7]; line (0,0) (-1.0,-1.0); line (0,-3.0) (0,-4.0); "
           "line (0,3.0) (0,4.0); line (-3.0,0) (-4.0,0); line (3.0,0) (4.0,0)"},  // 肥气池
    {"46", ""},  // ---------------
    {"47", "line (-2.0,0) (3.0,0); line (0,0) (0,-10.0); "
           "line (-5.0,-12.0) (-3.0,-10.0) (6.0,-10.0) (4.0,-13.0); "
           "line (6.0,-10.0) (4.0,-7.0); line (-5.0,-8.0) (-3.0,-10.0)"},  // 气象站
    {"48, 49", "line (-2.0,0) (3.0,0); line (0,0) (0,-6.0); "
               "arc centre (0.0,-9.0) radius 4.0 k=110..320"},  // 雷达站, 卫星地面接收站
    {"50", "line (-2.0,0) (3.0,0); line (0,0) (0,-8.0); rect [-4.0,-7.0,5.0,-12.0]"},  // 环保监测站
    {"51", "rect [-2.0,0,2.0,-17.0]; black; rect [-2.0,0,2.0,-5.0]; "
           "rect [-2.0,-8.0,2.0,-13.0]; white"},  // 水文站
    {"52", "ellipse [-5,-7.0,7,5]; glyph"},  // 学校
    {"53", "ellipse [-6,-6.0,6,6]; line (-5.0,0) (6.0,0); line (0,-5.0) (0,6.0)"},  // 卫生所
    {"54", "line (0,0) (3.0,0); line (0,0) (0,-9.0); ellipse [-3,-8.0,3,-14]; "
           "fan (0,-11.0) centre (0.0,-11.0) radius 3.0 k=0..180"},  // 加油站
    {"55", "ellipse [-2,-2.0,2,2]; line (0,-2.0) (0,-12.0); "
           "line (-4.0,-10.0) (-4.0,-12.0) (4.0,-12.0) (4.0,-9.0); "
           "ellipse [-5,-9.0,-1.0,-5]; ellipse [6,-9.0,2.0,-5]"},  // 路灯
    {"56", "ellipse [-2,-2.0,2,2]; line (0,-2.0) (0,-13.0); "
           "line (1.0,-10.0) (5.0,-13.0) (5.0,-7.0) (1.0,-10.0)"},  // 照射灯
    {"57", "ellipse [-2,-2.0,2,2]; line (0,-2.0) (0,-16.0); "
           "arc centre (-4.0,-11.0) radius 2.5 k=0..200; "
           "arc centre (5.0,-11.0) radius 2.5 k=0..180; "
           "line (-4.0,-8.0) (-4.0,-9.0); line (4.0,-8.0) (4.0,-9.0)"},  // 喷水池
    {"58", "line (-6.0,0) (14.0,0); line (-3.0,0) (0,-15.0) (4.0,0); "
           "line (5.0,0) (8.0,-10.0) (11.0,0); black; poly (0,0) (0,-15.0) (4.0,0); "
           "poly (8.0,0) (8.0,-10.0) (11.0,0); white"},  // 假石山
    {"59", "line (-7.0,0) (8.0,0); line (-5.0,0) (-5.0,-7.0) (5.0,-7.0) (5.0,0); "
           "line (-5.0,-7.0) (-1.0,-4.0); poly (5.0,-7.0) (1.0,-5.0)"},  // 垃圾台
    {"60, 61", "line (-4.0,0) (5.0,0); line (-2.0,0) (-2.0,-9.0); "
               "line (2.0,0) (2.0,-8.0); line (0,0) (0,-6.0); "
               "line (-4.0,-8.0) (0,-12.0) (5.0,-7.0)"},  // 岗亭, 岗楼
    {"62", "ellipse [-2,-2.0,2,2]; line (0,-2.0) (3.0,-5.0) (0,-7.0) (5.0,-12.0); "
           "line (3.0,-12.0) (5.0,-12.0); line (5.0,-12.0) (5.0,-10.0)"},  // 无线电杆
    {"63", "line (-5.0,0) (6.0,0); line (-3.0,0) (0,-11.0) (3.0,0); "
           "arc centre (0.0,-10.0) radius 4.0 k=0..180"},  // 电视发射塔
    {"64", "ellipse [-2,-2.0,2,2]; line (0,-2.0) (0,-14.0); "
           "line (-3.0,-12.0) (0,-8.0) (4.0,-13.0)"},  // 避雷针
    {"65", "line (-6.0,0) (7.0,0); line (-5.0,0) (-5.0,-5.0) (5.0,-5.0) (5.0,0); "
           "line (-3.0,-5.0) (-3.0,-14.0) (3.0,-14.0) (3.0,-5.0)"},  // 纪念碑
    {"66, 67, 68", "line (-6.0,0) (7.0,0); line (-4.0,0) (-4.0,-12.0); "
                   "line (4.0,0) (4.0,-12.0); arc centre (0.0,-10.0) radius 4.0 k=0..180"},  // 碑, 墩, 柱
    {"69", "ellipse [-1,-12.0,3,-16]; line (-5.0,0) (6.0,0); "
           "line (-4.0,0) (-4.0,-12.0) (4.0,-12.0) (4.0,0)"},  // 塑像
    {"70", "ellipse [-2,-2.0,2,2]; "
           "line (0,-2.0) (0,-14.0) (5.0,-14.0) (5.0,-11.0) (0,-11.0)"},  // 旗杆
    {"71", "line (-3.0,0) (-3.0,-6.0); line (3.0,0) (3.0,-5.0); "
           "poly (-5.0,-5.0) (0,-10.0) (5.0,-5.0)"},  // 亭
    {"72, 73, 74", "line (-3.0,0) (-3.0,-6.0); line (3.0,0) (3.0,-5.0); "
                   "line (0,0) (0,-4.0); poly (-5.0,-5.0) (0,-10.0) (5.0,-5.0)"},  // 钟楼, 鼓楼, 城楼
    {"75", "line (-4.0,0) (5.0,0); line (-3.0,0) (-3.0,-9.0); "
           "line (3.0,0) (3.0,-9.0); poly (-3.0,-7.0) (3.0,-7.0); "
           "poly (0,-7.0) (0,-9.0)"},  // 旧碉堡
    {"76, 77", "line (-4.0,0) (5.0,0); line (-2.0,0) (0,-14.0) (2.0,0); "
               "poly (-3.0,-6.0) (3.0,-6.0); poly (-3.0,-10.0) (3.0,-10.0)"},  // 宝塔, 经塔
    {"78", "line (-4.0,0) (5.0,0); black; "
           "poly (-2.0,0) (-2.0,-6.0) (-4.0,-6.0) (0,-10.0) (4.0,-6.0) (2.0,-6.0) (2.0,0); "
           "white"},  // 庙宇
    {"79", "line (-4.0,0) (5.0,0); black; poly (-4.0,-4.0) (0,-8.0) (4.0,-4.0); "
           "white; poly (0,0) (0,-4.0)"},  // 土地庙
    {"80", "black; ellipse [-3,-3.0,3,3]; poly (0,-3.0) (0,-10.0); "
           "poly (-3.0,-7.0) (3.0,-7.0); white"},  // 教堂
    {"81", "black; ellipse [-3,-3.0,3,3]; line (0,-3.0) (0,-7.0); white; "
           "arc centre (0.0,-10.0) radius 4.0 k=746..866"},  // 清真寺
    {"82, 83", "ellipse [-3,-3.0,3,3]; black; "
               "poly (0,-3.0) (0,-9.0) (4.0,-6.0) (0,-6.0); white"},  // 敖包, 经堆
    {"84", "rect [-4,0,5,-13]; line (-3.0,-1.0) (0,-13.0) (4.0,0); "
           "line (-2.0,-5.0) (2.0,-5.0)"},  // 出入口
    {"85", "black; ellipse [-3,-3.0,3,3]; line (0,-3.0) (0,-11.0); white"},  // 地磅
    {"86", "line (0,-5.0) (0,-9.0); arc centre (0.0,0.0) radius 5.0 k=0..200"},  // 窑
    {"87", "arc centre (0.0,-3.0) radius 4.0 k=0..200; line (-4.0,0) (4.0,0); "
           "line (0,0) (0,-6.0)"},  // 独立坟
    {"88", "line (-3.0,0) (4.0,0); line (0,0) (0,-6.0)"},  // 坟
    {"89", "line (-2.0,0) (3.0,0); line (0,0) (0,-9.0); ellipse [-2,-8.0,2,-12]"},  // 高柱色灯
    {"90", "line (-2.0,0) (3.0,0); line (0,0) (0,-4.0); ellipse [-2,-3.0,2,-7]"},  // 矮柱色灯
    {"91", "line (-2.0,0) (2.0,0); black; "
           "poly (0,0) (0,-12.0) (-4.0,-12.0) (-4.0,-9.0) (0,-9.0); white"},  // 臂板信号机
    {"92", "ellipse [-2,-2.0,2,2]; line (0,-2.0) (0,-12.0) (4.0,-6.0)"},  // 水鹤
    {"93", "line (-4.0,0) (5.0,0); line (-3.0,0) (-3.0,-9.0) (3.0,-9.0) (3.0,0)"},  // 里程碑
    {"94", "line (-4.0,0) (5.0,0); line (-3.0,0) (-3.0,-9.0) (3.0,-9.0) (3.0,0); "
           "line (-3.0,-2.0) (4.0,-7.0)"},  // 坡度表
    {"95", "line (2.0,0) (0,0) (0,-12.0) (4.0,-15.0); line (0,-12.0) (5.0,-8.0)"},  // 路标
    {"96", "line (2.0,0) (0,0) (0,-14.0) (6.0,-14.0) (6.0,-10.0) (0,-10.0)"},  // 汽车站
    {"97", "ellipse [-2,-2.0,2,2]; line (-2.0,2.0) (2.0,2.0); "
           "line (0,2.0) (0,10.0); arc centre (0.0,4.0) radius 6.0 k=200..360"},  // 停泊场
    {"98", "line (-4.0,0) (4.0,0); black; poly (-2.0,0) (0,-12.0) (2.0,0); white; "
           "ray centre (0.0,-11.0) radius 4.0..7.0 k=0; "
           "ray centre (0.0,-11.0) radius 4.0..7.0 k=45; "
           "ray centre (0.0,-11.0) radius 4.0..7.0 k=90; "
           "ray centre (0.0,-11.0) radius 4.0..7.0 k=135; "
           "ray centre (0.0,-11.0) radius 4.0..7.0 k=180"},  // 灯塔
    {"99", "ellipse [-2,-2.0,2,2]; line (0,-2.0) (0,-17.0); "
           "poly (-3.0,-14.0) (3.0,-10.0); poly (3.0,-14.0) (-3.0,-10.0)"},  // 灯桩
    {"100", "line (-5.0,0) (6.0,0); line (-3.0,0) (-5.0,-5.0) (5.0,-5.0) (3.0,0); "
            "poly (0,-5.0) (0,-15.0); poly (-3.0,-12.0) (3.0,-8.0); "
            "poly (3.0,-12.0) (-3.0,-8.0)"},  // 灯船
    {"101", "line (-6.0,0) (7.0,0); line (-5.0,0) (0,-5.0) (5.0,0)"},  // 左岸浮标
    {"102", "line (-6.0,0) (7.0,0); black; poly (-5.0,0) (0,-5.0) (5.0,0); white"},  // 右岸浮标
    {"103, 104", "line (-2.0,0) (3.0,0); line (0,0) (0,-16.0); black; "
                 "rect [-2.0,-8.0,3.0,-13.0]; white"},  // 立标, 岸标
    {"105", "line (-6.0,0) (7.0,0); line (-6.0,-6.0) (7.0,-6.0); "
            "line (-5.0,0) (-5.0,-6.0); line (5.0,0) (5.0,-6.0); "
            "line (0,-6.0) (0,-9.0); ellipse [-2,-8.0,2,-12]"},  // 系船浮筒
    {"106", "line (-2.0,0) (3.0,0); line (0,0) (0,-7.0); "
            "poly (-3.0,-7.0) (0,-13.0) (3.0,-7.0); "
            "poly (-1.0,-8.0) (0,-11.0) (1.0,-8.0)"},  // 过江管线标
    {"107", "line (-2.0,0) (3.0,0); line (0,0) (0,-13.0); "
            "line (-3.0,-13.0) (5.0,-13.0) (5.0,-11.0); ellipse [3,-11.0,7,-7]"},  // 信号杆
    {"108", "line (-6.0,0) (8.0,0); line (-3.0,0) (-5.0,-8.0) (5.0,0); "
            "line (0,-5.0) (3.0,-8.0)"},  // 露出沉船
    {"109", "line (-8.0,0) (9.0,0); line (-2.0,-3.0) (-2.0,3.0); "
            "line (-6.0,-3.0) (-6.0,3.0); line (2.0,-3.0) (2.0,3.0)"},  // 淹没沉船
    {"110, 115, 156", ""},  // 旋涡, -----------, ------------------
    {"111", "black; poly (-3.0,0) (3.0,0) (-1.0,-4.0); white"},  // 石滩
    {"112, 141", "ellipse [-2,-2.0,2,2]"},  // 电杆, 红树滩
    {"113", "line (0,0) (3.0,-3.0) (0,-5.0) (5.0,-10.0); "
            "line (3.0,-10.0) (5.0,-10.0); line (5.0,-10.0) (5.0,-8.0)"},  // 变电所
    {"114", "black; rect [-3,-2.0,4,2]; white; "
            "line (0,-2.0) (3.0,-5.0) (0,-7.0) (5.0,-12.0); "
            "line (3.0,-12.0) (5.0,-12.0); line (5.0,-12.0) (5.0,-10.0)"},  // 变电室
    {"116", "ellipse [-4,-4.0,5,5]; line (-4.0,0) (4.0,0)"},  // 上水检测井
    {"117, 118, 119, 120", "ellipse [-4,-4.0,5,5]; line (-4.0,0) (4.0,0); line (0,-4.0) (0,4.0)"},  // 污水检测井, 雨水检测井, 污水井, 雨水井
    {"121", "ellipse [-4,-4.0,5,5]; line (-2.0,2.0) (0,-3.0) (3.0,3.0); "
            "line (-2.0,1.0) (2.0,1.0)"},  // 下水暗井
    {"122, 123", "ellipse [-4,-4.0,5,5]; line (-3.0,-1.0) (-1.0,-1.0) (1.0,1.0) (3.0,1.0)"},  // 煤气井, 天然气井
    {"124", "ellipse [-4,-4.0,5,5]; line (-3.0,0) (4.0,0); line (0,0) (0,4.0)"},  // 热力井
    {"125", "ellipse [-4,-4.0,5,5]; line (0,-3.0) (0,0) (-3.0,3.0); "
            "line (0,0) (3.0,3.0)"},  // 电信人孔
    {"126", "rect [-3,-4.0,4,5]; line (0,-4.0) (0,-1.0) (-4.0,5.0); "
            "line (0,-1.0) (4.0,5.0)"},  // 电信手孔
    {"127", "ellipse [-4,-4.0,5,5]; line (-1.0,-3.0) (-1.0,-1.0) (1.0,1.0) (1.0,3.0)"},  // 电力井
    {"128, 129", "ellipse [-4,-4.0,5,5]; line (-2.0,-3.0) (-2.0,3.0); "
                 "line (2.0,-3.0) (2.0,3.0); line (-2.0,0) (2.0,0)"},  // 工业井, 石油井
    {"130", "ellipse [-4,-4.0,5,5]"},  // 不明用途井
    {"131", "ellipse [-4,-4.0,5,5]; line (-4.0,0) (4.0,0); "
            "line (-3.0,-2.0) (3.0,-2.0); line (-3.0,2.0) (3.0,2.0)"},  // 圆污水篦子
    {"132", "rect [-3,-2.0,4,2]; line (-1.0,-2.0) (-1.0,2.0); "
            "line (1.0,-2.0) (1.0,2.0)"},  // 方污水篦子
    {"133", "ellipse [-3,-3.0,4,4]; line (-3.0,0) (3.0,0); line (0,-3.0) (0,-8.0); "
            "line (-3.0,-8.0) (3.0,-8.0)"},  // 消防栓
    {"134", "ellipse [-3,-3.0,4,4]; line (0,-3.0) (0,-8.0); "
            "line (-3.0,-8.0) (3.0,-8.0)"},  // 阀门
    {"135", "line (-2.0,0) (3.0,0); line (0,0) (0,-12.0); "
            "line (-2.0,-10.0) (3.0,-10.0); line (0,-6.0) (3.0,-6.0) (3.0,-3.0)"},  // 水龙头
    {"136", "line (-4.0,0) (-2.0,0) (0,-8.0) (2.0,0) (5.0,0)"},  // 水闸
    {"137", "line (-4.0,0) (-2.0,0) (0,-8.0) (2.0,0) (5.0,0); "
            "line (-1.0,-5.0) (-4.0,-5.0); line (1.0,-5.0) (4.0,-5.0)"},  // 走人水闸
    {"138", "line (-2.0,-4.0) (-2.0,5.0); line (2.0,-4.0) (2.0,5.0); "
            "line (-4.0,-2.0) (5.0,-2.0); line (-4.0,2.0) (5.0,2.0)"},  // 水井
    {"139", "black; ellipse [-3,-3.0,4,4]; white; "
            "line (0,4.0) (-2.0,6.0) (1.0,10.0) (0,14.0)"},  // 泉
    {"140", "black; rect [0,2.0,-1,4]; rect [0,-2.0,2,-4]; white; "
            "line (0,-6.0) (0,6.0)"},  // 贝类养殖滩
    {"142", "line (-3.0,0) (4.0,0); line (0,0) (0,-7.0); "
            "line (-2.0,-3.0) (-2.0,-4.0); line (2.0,-3.0) (2.0,-4.0)"},  // 明礁
    {"143", "line (-3.0,0) (4.0,0); line (0,-3.0) (0,4.0)"},  // 干出礁
    {"144", "line (-3.0,0) (4.0,0); line (0,-3.0) (0,4.0); "
            "line (-2.0,-2.0) (-2.0,-3.0); line (2.0,-2.0) (2.0,-3.0); "
            "line (2.0,2.0) (3.0,2.0); line (-2.0,2.0) (-3.0,2.0)"},  // 适淹礁
    {"145", "line (-3.0,0) (4.0,0); line (0,0) (0,7.0)"},  // 暗礁
    {"146", "line (-4.0,0) (-3.0,0) (-3.0,-4.0); line (4.0,0) (3.0,0) (3.0,-4.0); "
            "arc centre (0.0,-3.0) radius 3.0 k=0..210"},  // 山洞
    {"147", "black; poly (-2.0,0) (1.0,0) (2.0,-4.0); white"},  // 独立石
    {"148", "black; poly (-2.0,-3.0) (0,-1.0) (2.0,-6.0); "
            "poly (2.0,7.0) (-2.0,3.0) (0,1.0); "
            "poly (-5.0,-2.0) (-4.0,1.0) (-10.0,2.0); white"},  // 石堆
    {"149", "ellipse [-4,-4.0,4,4]; line (0,-3.0) (0,-6.0); "
            "line (3.0,2.0) (5.0,4.0); line (-3.0,2.0) (-5.0,4.0)"},  // 土堆
    {"150", "ellipse [-4,-4.0,5,5]; line (0,-3.0) (0,-2.0); line (0,3.0) (0,2.0); "
            "line (-3.0,0) (-2.0,0); line (3.0,0) (2.0,0)"},  // 坑穴
    {"151", "line (0,-4.0) (0,4.0); line (-2.0,-2.0) (-2.0,7.0); "
            "line (2.0,-7.0) (2.0,2.0)"},  // 盐碱地
    {"152", "ellipse [-1.0,-3.0,1.0,-5.0]; ellipse [-3.0,2.0,-4.0,4.0]; "
            "ellipse [2.0,2.0,3.0,4.0]"},  // 小草丘地
    {"153", "line (-1.0,-2.0) (-3.0,-8.0); line (2.0,-1.0) (7.0,-7.0); "
            "line (1.0,2.0) (4.0,8.0); line (-2.0,3.0) (-7.0,7.0)"},  // 龟裂地
    {"154", "line (-3.0,0) (3.0,0); line (-3.0,2.0) (3.0,2.0); "
            "line (-3.0,-2.0) (3.0,-2.0)"},  // 通行沼泽地
    {"155", "line (-5.0,0) (5.0,0); line (-2.0,-2.0) (3.0,-2.0)"},  // 不能通行沼泽地
    {"157", "line (0,0) (0,-10.0); line (-2.0,-3.0) (0,0) (3.0,-4.0)"},  // 稻田
    {"158", "line (-4.0,0) (5.0,0); line (-2.0,0) (-2.0,-5.0); "
            "line (2.0,0) (2.0,-5.0)"},  // 旱地
    {"159, 182", "line (-3.0,-3.0) (0,0) (4.0,-4.0)"},  // 水生经济作物地, 人工草地
    {"160", "line (-3.0,0) (3.0,0); line (-3.0,-3.0) (0,0) (4.0,-7.0)"},  // 菜地
    {"161", "ellipse [-2.0,-2.0,3.0,3.0]; line (0,-3.0) (0,-8.0)"},  // 果园
    {"162", "line (2.0,0) (0,0) (0,-8.0)"},  // 桑园
    {"163", "line (-3.0,-3.0) (0,0) (4.0,-4.0); line (0,0) (0,7.0)"},  // 茶园
    {"164", "ellipse [0,0,5.0,5.0]; line (0,-1.0) (0,-9.0); "
            "line (-2.0,-5.0) (0,-9.0) (3.0,-4.0)"},  // 橡胶园
    {"165", "line (0,0) (0,-9.0); black; ellipse [-2.0,-8.0,3.0,-12.0]; white"},  // 其它园地
    {"166", "ellipse [-3.0,-3.0,4.0,4.0]"},  // 有林地
    {"167", "ellipse [-2.0,-2.0,2.0,2.0]; ellipse [-1.0,-3.0,1.0,-5.0]; "
            "ellipse [-1.0,-7.0,1.0,-9.0]; ellipse [-2.0,2.0,-3.0,4.0]; "
            "ellipse [2.0,2.0,3.0,4.0]"},  // 灌木林
    {"168", "ellipse [-2.0,-2.0,2.0,2.0]; ellipse [-1.0,-3.0,1.0,-5.0]; "
            "ellipse [-2.0,2.0,-3.0,4.0]; ellipse [2.0,2.0,3.0,4.0]"},  // 灌木丛
    {"169", "ellipse [0,0,6.0,-6.0]; line (4.0,0) (8.0,0)"},  // 疏林
    {"170, 185", "ellipse [-1.0,-1.0,1.0,1.0]"},  // 未成林, 植物稀少地
    {"171, 172", "ellipse [-2.0,-2.0,2.0,2.0]"},  // 苗圃, 散树
    {"173", "line (2.0,0) (0,0) (0,-13.0); line (0,-3.0) (-3.0,-7.0) (0,-12.0); "
            "line (0,-3.0) (3.0,-7.0) (0,-12.0)"},  // 阔叶独立树
    {"174", "line (2.0,0) (0,0) (0,-13.0); line (-2.0,-9.0) (0,-13.0) (3.0,-8.0); "
            "line (-2.0,-4.0) (0,-8.0) (3.0,-3.0)"},  // 针叶独立树
    {"175", "line (2.0,0) (0,0) (0,-5.0); ellipse [-3.0,-4.0,4.0,-11.0]"},  // 果树独立树
    {"176, 177, 178", "line (0,0) (5.0,0); line (2.0,0) (0,-8.0); line (1.0,-9.0) (6.0,-5.0); "
                      "line (0,-10.0) (3.0,-14.0); line (-2.0,-10.0) (-5.0,-13.0); "
                      "line (-2.0,-8.0) (-6.0,-4.0)"},  // 棕榈, 椰子, 槟榔
    {"179", "line (-2.0,0) (-2.0,-4.0) (-3.0,-6.0); "
            "line (1.0,0) (1.0,-4.0) (3.0,-10.0)"},  // 竹林
    {"180", "line (-3.0,0) (3.0,0); line (-2.0,0) (-2.0,-4.0) (-3.0,-6.0); "
            "line (1.0,0) (1.0,-4.0) (3.0,-10.0)"},  // 竹丛
    {"181", "line (-2.0,-3.0) (-2.0,3.0); line (1.0,-3.0) (1.0,3.0)"},  // 天然草地
    {"183", "line (-4.0,-2.0) (-2.0,0) (-2.0,-9.0); "
            "line (3.0,-2.0) (1.0,0) (1.0,-9.0)"},  // 芦苇地
    {"184", "ellipse [-2.0,0,-4.0,-2.0]; ellipse [2.0,0,4.0,-2.0]"},  // 半荒植物地
    {"186", "line (-4.0,0) (5.0,0); line (0,0) (0,-6.0); "
            "line (-3.0,-3.0) (0,0) (4.0,-4.0)"},  // 花圃
};

// The glyph of the school (52): "文" in a 7-pixel font of weight 1, in the
// box [X-5, Y-5, X+50, Y+50].
constexpr char kGlyphText[] = "文";
// DT_WORDBREAK lets the text wrap inside the box, and DT_NOCLIP lets it draw past the box's edges.
constexpr unsigned kGlyphFormat = DT_NOCLIP | DT_WORDBREAK;
// Offsets from the symbol's rounded point (X, Y) to the box's top-left corner, and the box's side:
// the box spans X-5 to X+50.
constexpr int kGlyphLeft = -5, kGlyphTop = -5, kGlyphBox = 55;
// Built fresh for each glyph step, both for the device font and for the text height that
// PictogramFigures reports.
LogFont GlyphFont() {
  LogFont f;
  f.height = 7;
  f.width = 7;
  f.weight = 1;
  f.charSet = 134;  // GB2312: the GBK text shows as its character
  return f;
}

// Each k in an arc, fan or ray turns by k x 3.14 / 180 radians; for example k = 90 gives 1.57 and
// k = 180 gives 3.14.
constexpr double kPi = 3.14;  // the pictograms' own value, one step per nominal degree

// An offset as written: whole ones are added after truncation, decimal ones
// before.
struct Offset {
  // The offset from the symbol's point, in pixels.
  double v = 0;
  // Set when the number was written with a decimal point: the offset is then added to the
  // unrounded coordinate before SaturatePixel, and otherwise it is added to the pixel that is
  // already rounded.
  bool beforeTruncation = false;
};

// Black and White choose the fill brush for the steps that follow, and Glyph draws the school's
// text with its own font; the other kinds draw shapes.
enum class Kind : uint8_t { Line, Poly, Ellipse, Rect, Arc, Fan, Ray, Black, White, Glyph };

// One primitive of a row, already parsed: offsets stay in the row's units, and arc samples are
// computed once here and not on every draw.
struct Step {
  // Line and Poly each take two or more (x, y) pairs; Ellipse and Rect take exactly four numbers.
  Kind kind = Kind::Line;
  std::vector<Offset> v;  // line, poly: x, y pairs; ellipse, rect: l, t, r, b;
                          // fan: its vertex; arc: the "then" point, if any
  double cx = 0, cy = 0;
  // For a ray, each k holds two entries; for example, radius 4.0..7.0 k=45 gives c = {4 cos t, 7
  // cos t}, the inner end and then the outer end.
  std::vector<double> c, s;  // r cos t and r sin t for k = a .. b (ray: r1, then r2)
};

// Room for the longest polyline: a full arc of 361 samples and its "then".
constexpr int kMaxVertices = 400;

// Reads one row of the notation; a fault in the table is a programming
// error and throws.
class Parser {
 public:
  // Keeps only a view, so the text must outlive the parser; the table's rows are string literals.
  explicit Parser(std::string_view text) : t_(text) {}

  // Reads steps until only spaces remain; a semicolon is required before each step except the
  // first, so a trailing semicolon makes the next One() fail.
  std::vector<Step> Steps() {
    std::vector<Step> steps;
    while (Next() != '\0') {
      if (!steps.empty()) Expect(";");
      steps.push_back(One());
    }
    return steps;
  }

 private:
  // Reads the keyword with Word() and then the operands that the keyword takes; anything else
  // throws through Fail.
  Step One() {
    const std::string_view word = Word();
    Step s;
    if (word == "line" || word == "poly") {
      s.kind = word == "line" ? Kind::Line : Kind::Poly;
      while (Next() == '(') Pair(s.v);
      // Pair always pushes two offsets, so a size of at least 4 means at least two vertices; the
      // upper bound keeps the points within the pts buffer of DrawPointSymbol.
      if (s.v.size() < 4 || s.v.size() / 2 > kMaxVertices) Fail("two or more vertices");
    } else if (word == "ellipse" || word == "rect") {
      s.kind = word == "ellipse" ? Kind::Ellipse : Kind::Rect;
      Expect("[");
      for (int i = 0; i < 4; ++i) {
        if (i) Expect(",");
        s.v.push_back(Number());
      }
      Expect("]");
    } else if (word == "arc" || word == "fan" || word == "ray") {
      s.kind = word == "arc" ? Kind::Arc : word == "fan" ? Kind::Fan : Kind::Ray;
      // A fan's vertex comes before "centre"; arcs and rays have no such point.
      if (s.kind == Kind::Fan) Pair(s.v);
      Expect("centre");
      std::vector<Offset> centre;
      // The centre is read as offsets, but only its values are kept, so the decimal point of a
      // centre has no effect.
      Pair(centre);
      s.cx = centre[0].v;
      s.cy = centre[1].v;
      Expect("radius");
      // A radius is used only as a double, so its decimal point does not matter.
      std::vector<double> radii = {Number().v};
      if (s.kind == Kind::Ray) {
        Expect("..");
        radii.push_back(Number().v);
      }
      Expect("k=");
      // k is truncated to an int; the samples take one step per whole k.
      const int a = static_cast<int>(Number().v);
      int b = a;
      if (s.kind != Kind::Ray) {
        Expect("..");
        b = static_cast<int>(Number().v);
      }
      // The bound allows one point for each k plus one for a "then" point: k=0..360 gives 361 + 1
      // = 362 points, within 400. A ray has b == a, so it always passes.
      if (b < a || b - a + 2 > kMaxVertices) Fail("a range of k");
      // Samples go from a to b inclusive, with each radius in turn; an arc or fan with k=0..179
      // gives 180 samples.
      for (int k = a; k <= b; ++k) {
        const double t = k * kPi / 180;
        for (double r : radii) {
          s.c.push_back(r * std::cos(t));
          s.s.push_back(r * std::sin(t));
        }
      }
      // Only an arc can take a "then" point; one character of lookahead is enough, because a
      // following step begins with ';'.
      if (s.kind == Kind::Arc && Next() == 't') {
        Expect("then");
        Pair(s.v);
      }
    } else if (word == "black" || word == "white" || word == "glyph") {
      s.kind = word == "black" ? Kind::Black : word == "white" ? Kind::White : Kind::Glyph;
    } else {
      Fail("a primitive");
    }
    return s;
  }

  // Skips only spaces (not tabs or line breaks) and peeks at the next character without consuming
  // it; '\0' means the text has ended.
  char Next() {
    while (!t_.empty() && t_.front() == ' ') t_.remove_prefix(1);
    return t_.empty() ? '\0' : t_.front();
  }
  // Takes a run of lowercase letters, which may be empty; an empty word, as when a step begins
  // with a digit, matches no keyword in One() and fails.
  std::string_view Word() {
    Next();
    size_t n = 0;
    while (n < t_.size() && t_[n] >= 'a' && t_[n] <= 'z') ++n;
    const std::string_view w = t_.substr(0, n);
    t_.remove_prefix(n);
    return w;
  }
  // A literal token after any spaces; a mismatch throws, naming the token it expected.
  void Expect(std::string_view what) {
    Next();
    if (t_.substr(0, what.size()) != what) Fail(what);
    t_.remove_prefix(what.size());
  }
  // A number; written with a decimal point it is added before truncation.
  Offset Number() {
    Next();
    // An optional leading minus; digits counts it, so a lone "-" still has no digits and fails.
    size_t n = t_.size() && t_[0] == '-' ? 1 : 0;
    const size_t digits = n;
    bool point = false;
    // A '.' that is followed by another '.' ends the number, so "0..179" reads 0 and leaves ".."
    // for Expect.
    while (n < t_.size() && ((t_[n] >= '0' && t_[n] <= '9') ||
                             (t_[n] == '.' && !(n + 1 < t_.size() && t_[n + 1] == '.')))) {
      point = point || t_[n] == '.';
      ++n;
    }
    // No digit or point after the optional sign.
    if (n == digits) Fail("a number");
    const std::string number(t_.substr(0, n));
    t_.remove_prefix(n);
    // strtod needs a terminated string, and the view would run on into the rest of the row, so the
    // number is first copied into a std::string.
    return {std::strtod(number.c_str(), nullptr), point};
  }
  void Pair(std::vector<Offset>& out) {
    Expect("(");
    out.push_back(Number());
    Expect(",");
    out.push_back(Number());
    Expect(")");
  }
  // The message shows up to 24 characters of the text that remains, to locate the fault in its
  // row.
  [[noreturn]] void Fail(std::string_view what) {
    throw std::logic_error("pictogram table: expected " + std::string(what) + " at \"" +
                           std::string(t_.substr(0, 24)) + "\"");
  }

  std::string_view t_;
};

// The parsed table: steps for each index, the brush and font subset, and the source text of each
// index.
struct Table {
  std::array<std::vector<Step>, kPictogramCount> steps;
  // The steps that choose a brush or a font: all that a pictogram off the
  // surface does.
  std::array<std::vector<Step>, kPictogramCount> choices;
  // A null entry marks an index that no row has claimed yet; the entry is used both to find
  // duplicates and to find gaps.
  std::array<const char*, kPictogramCount> text{};
  Table() {
    for (const Row& row : kRows) {
      // Each row is parsed once and copied to each of its indices; a parse fault throws
      // std::logic_error from Parser.
      const std::vector<Step> parsed = Parser(row.steps).Steps();
      for (const char* p = row.indices; *p;) {
        char* end;
        // strtol skips leading whitespace, so the space after a comma would also be accepted here.
        const long i = std::strtol(p, &end, 10);
        // Rejects text that is not a number, indices out of range, and an index that an earlier
        // row already claimed.
        if (end == p || i < 0 || i >= kPictogramCount || text[i])
          throw std::logic_error("pictogram table: index list " + std::string(row.indices));
        steps[i] = parsed;
        text[i] = row.steps;
        // Moves past the separators to the next index, or to the terminator, which ends the loop.
        for (p = end; *p == ',' || *p == ' ';) ++p;
      }
    }
    // Every index must have a row; the choices then keep the Black, White and Glyph steps in their
    // order, so that off-surface calls leave the same brush and font selected.
    for (int i = 0; i < kPictogramCount; ++i) {
      if (!text[i]) throw std::logic_error("pictogram table: no row for " + std::to_string(i));
      for (const Step& s : steps[i])
        if (s.kind == Kind::Black || s.kind == Kind::White || s.kind == Kind::Glyph)
          choices[i].push_back(s);
    }
  }
};

// Built on first use; a malformed table throws from this call and not at program start.
const Table& Pictograms() {
  static const Table table;
  return table;
}

// How far a pictogram reaches from its point, in pixels, with room to spare:
// the chimneys' smoke reaches 22, the lighthouse's rays 18, the glyph 14.
constexpr int kReach = 32;

// A new solid brush selected and given back at once: it lives while it is
// selected and is freed when the next one replaces it.
void SelectNewBrush(DeviceContext& dc, TColor c) {
  // The brush is deleted right after it is selected; the existing comment above gives the reason.
  const HGDIOBJ brush = dc.CreateSolidBrush(c);
  dc.SelectObject(brush);
  dc.DeleteObject(brush);
}

}  // namespace

// Indices that share a row return the same pointer; an index out of range returns an empty text.
const char* PictogramSteps(int32_t index) {
  if (index < 0 || index >= kPictogramCount) return "";
  return Pictograms().text[index];
}

// Draws pictogram index around the point (px, py) in device pixels; it returns false only when
// index is out of range.
bool DrawPointSymbol(DeviceContext& dc, double px, double py, int32_t index) {
  // Taken as unsigned, a negative index is above 186 as well.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kPictogramCount)) return false;
  // Rounded once: offsets written without a decimal point are added to these pixels.
  const int X = SaturatePixel(px), Y = SaturatePixel(py);
  // A surface of unknown or empty size counts as visible, so everything is drawn.
  const int W = dc.Width(), H = dc.Height();
  // Off the surface only the brush and font are chosen, as if drawn.
  const bool visible = W <= 0 || H <= 0 ||
                       (X > -kReach && X < W + kReach && Y > -kReach && Y < H + kReach);
  // The visibility test allows kReach pixels of margin on each side, so a symbol whose point is
  // just off the edge but that reaches onto the surface is still drawn.
  const std::vector<Step>& steps =
      visible ? Pictograms().steps[index] : Pictograms().choices[index];
  // For example, with px = 10.6, "-3" gives SaturatePixel(10.6) - 3, while "-3.0" gives
  // SaturatePixel(7.6).
  auto x = [&](const Offset& o) {
    return o.beforeTruncation ? SaturatePixel(px + o.v) : X + static_cast<int>(o.v);
  };
  auto y = [&](const Offset& o) {
    return o.beforeTruncation ? SaturatePixel(py + o.v) : Y + static_cast<int>(o.v);
  };
  // Filled step by step before use (a buffer of the thread, not cleared on
  // every call).
  thread_local TPoint pts[kMaxVertices];
  // Steps run in row order, so a shape is drawn with whatever brush was selected last: the
  // caller's brush before the first black or white step.
  for (const Step& s : steps) {
    // Brushes are chosen even off the surface, so the context's state after the call does not
    // depend on visibility.
    if (s.kind == Kind::Black || s.kind == Kind::White) {
      SelectNewBrush(dc, s.kind == Kind::Black ? RGB(0, 0, 0) : RGB(255, 255, 255));
      continue;
    }
    // The font is selected even off the surface; only DrawText depends on visible.
    if (s.kind == Kind::Glyph) {
      const HGDIOBJ font = dc.CreateFontIndirect(GlyphFont());
      // If the font cannot be created, the steps after the glyph are skipped, but the call still
      // counts as drawn.
      if (!font) return true;
      // Transparent background mode, so the glyph does not paint a box over the shape drawn before
      // it.
      dc.SetBkMode(TRANSPARENT);
      dc.SelectObject(font);
      dc.DeleteObject(font);  // lives while selected
      if (visible)
        dc.DrawText(kGlyphText,
                    {X + kGlyphLeft, Y + kGlyphTop, X + kGlyphLeft + kGlyphBox,
                     Y + kGlyphTop + kGlyphBox},
                    kGlyphFormat);
      continue;
    }
    // Off the surface only the choice steps are listed, so this only skips shapes if a shape
    // reaches here.
    if (!visible) continue;
    // Arc, fan and ray samples are added to the unrounded point, and each sample is rounded on its
    // own.
    const double ax = px + s.cx, ay = py + s.cy;  // an arc's centre, unrounded
    switch (s.kind) {
      case Kind::Line:
      case Kind::Poly: {
        // Line ends as an open polyline, and Poly is closed and filled with the current brush by
        // Polygon.
        const int n = static_cast<int>(s.v.size() / 2);
        for (int i = 0; i < n; ++i) pts[i] = {x(s.v[2 * i]), y(s.v[2 * i + 1])};
        if (s.kind == Kind::Line)
          dc.Polyline(pts, n);
        else
          dc.Polygon(pts, n);
        break;
      }
      case Kind::Ellipse:
        dc.Ellipse(x(s.v[0]), y(s.v[1]), x(s.v[2]), y(s.v[3]));
        break;
      case Kind::Rect:
        dc.Rectangle(x(s.v[0]), y(s.v[1]), x(s.v[2]), y(s.v[3]));
        break;
      // Screen y grows downward, so the sine is subtracted: for example, row 13's arc runs from
      // (ax+3, ay) over the top to about (ax-3, ay-0.06), and its "then" point, (-3.0,-6.0), ends
      // it at the exact left end.
      case Kind::Arc: {
        int n = 0;
        for (size_t i = 0; i < s.c.size(); ++i)
          pts[n++] = {SaturatePixel(ax + s.c[i]), SaturatePixel(ay - s.s[i])};
        // The "then" point fits, because the parser limited the samples to kMaxVertices - 1.
        if (!s.v.empty()) pts[n++] = {x(s.v[0]), y(s.v[1])};
        dc.Polyline(pts, n);
        break;
      }
      // A fan draws a separate segment from its vertex to each arc sample, reusing pts[0] and
      // rewriting pts[1] each time.
      case Kind::Fan:
        pts[0] = {x(s.v[0]), y(s.v[1])};
        for (size_t i = 0; i < s.c.size(); ++i) {
          pts[1] = {SaturatePixel(ax + s.c[i]), SaturatePixel(ay - s.s[i])};
          dc.Polyline(pts, 2);
        }
        break;
      // A ray has exactly two samples at one angle, the inner and outer radius, which are joined
      // by a single segment.
      case Kind::Ray:
        for (int i = 0; i < 2; ++i)
          pts[i] = {SaturatePixel(ax + s.c[i]), SaturatePixel(ay - s.s[i])};
        dc.Polyline(pts, 2);
        break;
      // Black, White and Glyph are handled above with continue and never reach this point.
      default:
        break;
    }
  }
  // Returns true whether or not anything was painted.
  return true;
}

// Turns map coordinates into floating screen pixels: east gives x, and north gives y, which also
// depends on the view's height.
bool DrawPointSymbol(DeviceContext& dc, const ViewState& view, int viewHeight, double north,
                     double east, int32_t index) {
  return DrawPointSymbol(dc, ScreenXf(view, east), ScreenYf(view, viewHeight, north), index);
}

// The same pictogram as figures in its own coordinates: offsets are used as written, with no
// rounding and no anchor point.
std::vector<PictogramFigure> PictogramFigures(int32_t index) {
  using F = PictogramFigure;
  std::vector<F> out;
  if (index < 0 || index >= kPictogramCount) return out;
  // Only a black step turns filling on; before any choice step, and after a white step, shapes
  // give outlines only.
  bool black = false;
  // Gives the same sample positions as the screen arc, relative to the origin, with the sine
  // subtracted so that y points down.
  auto arcPoints = [](const Step& s, std::vector<double>& xy) {
    for (size_t i = 0; i < s.c.size(); ++i) {
      xy.push_back(s.cx + s.c[i]);
      xy.push_back(s.cy - s.s[i]);
    }
  };
  for (const Step& s : Pictograms().steps[index]) {
    std::vector<double> xy;
    switch (s.kind) {
      case Kind::Black:
      case Kind::White:
        black = s.kind == Kind::Black;
        break;
      case Kind::Line:
      case Kind::Poly: {
        for (const Offset& o : s.v) xy.push_back(o.v);
        const size_t n = xy.size();
        // Two points are a single segment whether the step is a line or a poly, so a black
        // two-point poly is not filled.
        if (n == 4) {  // a two-point poly is its one edge
          out.push_back({F::kPath, xy, {}});
          break;
        }
        // A ring written with its first point repeated at the end, like row 17's square, is
        // closed, and the repeated point is dropped.
        const bool repeats = xy[0] == xy[n - 2] && xy[1] == xy[n - 1];
        if (s.kind == Kind::Line && !repeats) {
          out.push_back({F::kPath, xy, {}});
          break;
        }
        if (repeats) xy.resize(n - 2);
        // Only a Poly is filled, and only under black; a closed Line gives just its outline.
        if (s.kind == Kind::Poly && black) out.push_back({F::kFill, xy, {}});
        out.push_back({F::kClosedPath, xy, {}});
        break;
      }
      case Kind::Ellipse: {
        // Centre and half-axes; fabs lets the box be written in either order, so
        // [-2.0,0,-4.0,-2.0] gives centre (-3,-1) with half-axes 1 and 1.
        const double l = s.v[0].v, t = s.v[1].v, r = s.v[2].v, b = s.v[3].v;
        xy = {(l + r) / 2, (t + b) / 2, std::fabs(r - l) / 2, std::fabs(b - t) / 2};
        if (black) out.push_back({F::kFillEllipse, xy, {}});
        out.push_back({F::kEllipse, xy, {}});
        break;
      }
      case Kind::Rect: {
        const double l = s.v[0].v, t = s.v[1].v, r = s.v[2].v, b = s.v[3].v;
        // The four corners in order around the box, as a closed path.
        xy = {l, t, r, t, r, b, l, b};
        if (black) out.push_back({F::kFill, xy, {}});
        out.push_back({F::kClosedPath, xy, {}});
        break;
      }
      // The samples followed by the "then" point, as one open path.
      case Kind::Arc:
        arcPoints(s, xy);
        if (!s.v.empty()) {
          xy.push_back(s.v[0].v);
          xy.push_back(s.v[1].v);
        }
        out.push_back({F::kPath, xy, {}});
        break;
      case Kind::Fan:
        // The vertex followed by every sample, as one filled outline, where the screen draws
        // separate spokes.
        xy = {s.v[0].v, s.v[1].v};
        arcPoints(s, xy);
        out.push_back({F::kFill, xy, {}});
        break;
      // The inner and outer end as a two-point path.
      case Kind::Ray:
        arcPoints(s, xy);
        out.push_back({F::kPath, xy, {}});
        break;
      // The text's left and top offset and the font height, 7, with the glyph text; the wrapping
      // box of the screen draw is not passed on.
      case Kind::Glyph:
        out.push_back({F::kText, {double(kGlyphLeft), double(kGlyphTop), double(GlyphFont().height)},
                       kGlyphText});
        break;
    }
  }
  return out;
}

}  // namespace qv
