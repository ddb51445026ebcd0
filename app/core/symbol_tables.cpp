// The symbol tables read at start-up and the names of the point symbols.
#include "core/symbol_tables.h"

#include <climits>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/text.h"

namespace qv {

namespace {

// Longest word the reader keeps; longer words are cut, never split.
constexpr size_t kMaxWord = 1023;

// The point-symbol names by index; entries 12, 46, 115 and 156 separate the
// groups of the symbol set.
const char* const kPointSymbolNames[SymbolTables::kPointSymbolCount] = {
    /*   0 */ "点", "三角点", "土堆三角点", "小三角点", "土堆小三角点", "导线点", "土堆导线点", "埋石点图根点", "不埋石点图根点", "水准点",
    /*  10 */ "GPS点", "天文点", "------------", "地面上的窑洞", "地面下的窑洞", "蒙古包", "通风口", "门墩（方）", "门墩（圆）", "钻孔",
    /*  20 */ "探井", "竖井井口1", "竖井井口2", "竖井井口3", "斜井井口", "平峒洞口", "小矿井", "废竖井井口1", "废竖井井口2", "废斜井井口",
    /*  30 */ "废平峒洞口", "废小矿井", "盐井", "油气井", "起重机", "塔形建筑物", "水塔", "水塔烟囱", "烟囱", "油气罐",
    /*  40 */ "露天设备", "粮仓", "风车", "水车", "抽水机站", "肥气池", "---------------", "气象站", "雷达站", "卫星地面接收站",
    /*  50 */ "环保监测站", "水文站", "学校", "卫生所", "加油站", "路灯", "照射灯", "喷水池", "假石山", "垃圾台",
    /*  60 */ "岗亭", "岗楼", "无线电杆", "电视发射塔", "避雷针", "纪念碑", "碑", "墩", "柱", "塑像",
    /*  70 */ "旗杆", "亭", "钟楼", "鼓楼", "城楼", "旧碉堡", "宝塔", "经塔", "庙宇", "土地庙",
    /*  80 */ "教堂", "清真寺", "敖包", "经堆", "出入口", "地磅", "窑", "独立坟", "坟", "高柱色灯",
    /*  90 */ "矮柱色灯", "臂板信号机", "水鹤", "里程碑", "坡度表", "路标", "汽车站", "停泊场", "灯塔", "灯桩",
    /* 100 */ "灯船", "左岸浮标", "右岸浮标", "立标", "岸标", "系船浮筒", "过江管线标", "信号杆", "露出沉船", "淹没沉船",
    /* 110 */ "旋涡", "石滩", "电杆", "变电所", "变电室", "-----------", "上水检测井", "污水检测井", "雨水检测井", "污水井",
    /* 120 */ "雨水井", "下水暗井", "煤气井", "天然气井", "热力井", "电信人孔", "电信手孔", "电力井", "工业井", "石油井",
    /* 130 */ "不明用途井", "圆污水篦子", "方污水篦子", "消防栓", "阀门", "水龙头", "水闸", "走人水闸", "水井", "泉",
    /* 140 */ "贝类养殖滩", "红树滩", "明礁", "干出礁", "适淹礁", "暗礁", "山洞", "独立石", "石堆", "土堆",
    /* 150 */ "坑穴", "盐碱地", "小草丘地", "龟裂地", "通行沼泽地", "不能通行沼泽地", "------------------", "稻田", "旱地", "水生经济作物地",
    /* 160 */ "菜地", "果园", "桑园", "茶园", "橡胶园", "其它园地", "有林地", "灌木林", "灌木丛", "疏林",
    /* 170 */ "未成林", "苗圃", "散树", "阔叶独立树", "针叶独立树", "果树独立树", "棕榈", "椰子", "槟榔", "竹林",
    /* 180 */ "竹丛", "天然草地", "人工草地", "芦苇地", "半荒植物地", "植物稀少地", "花圃",
};

// A word read as a decimal integer the way atol reads it: optional sign, then
// digits; no digits give 0.  Out-of-range values saturate.
int32_t LeadingInteger(std::string_view w) {
  // Any sign is read first; a word with no digits, or only a sign, leaves v at 0 and returns 0.
  size_t i = 0;
  bool negative = false;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) negative = w[i++] == '-';
  long long v = 0;
  for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) {
    v = v * 10 + (w[i] - '0');
    // The cap at INT32_MAX + 1 keeps v from overflowing long long on long digit runs and lets
    // "-2147483648" come out as exactly INT32_MIN after negation.
    if (v > static_cast<long long>(INT32_MAX) + 1) v = static_cast<long long>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  // Only a positive value can still be out of range here: "99999999999" caps at 2147483648 and is
  // clamped to 2147483647.
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

// fields holds the words of the row being gathered and n counts them; row counts the rows stored
// so far. Of each five words only the fourth and fifth are written to the tables.
int ParseSymbolTable(std::string_view text, int32_t codes[SymbolTables::kRows],
                     char names[SymbolTables::kRows][SymbolTables::kLibNameSize]) {
  int row = 0;
  std::string_view fields[5];
  int n = 0;
  ForEachWord(text, [&](std::string_view w) {
    // Once 300 rows are stored, every further word is skipped, so a longer file fills the tables
    // and stops there.
    if (row >= SymbolTables::kRows) return;
    // The views point into text, which must outlive the call; nothing is copied until a row is
    // complete.
    fields[n++] = w.substr(0, GbkCutLength(w, kMaxWord));
    // Words of an unfinished row wait in fields; if the text ends first they are dropped and row
    // is not advanced.
    if (n < 5) return;
    n = 0;
    std::string_view name = fields[3];
    // The name is cut to at most 19 bytes, one less than its 20-byte field.
    CopyToField(names[row], SymbolTables::kLibNameSize,
                name.substr(0, GbkCutLength(name, SymbolTables::kLibNameSize - 1)));
    codes[row] = LeadingInteger(fields[4]);
    ++row;
  });
  return row;
}

void ReadSymbolTable(Host& host, const std::string& path, int32_t codes[SymbolTables::kRows],
                     char names[SymbolTables::kRows][SymbolTables::kLibNameSize]) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    host.MessageBox("Cannot open input file", "Error");
    host.Exit(1);
  }
  ParseSymbolTable(text, codes, names);
}

// The point table is read before the line table, so a missing "b01.lib" is reported before
// "b02.lib" is opened.
void ReadSymbolTables(Host& host, const std::string& startDirectory, SymbolTables& tables) {
  ReadSymbolTable(host, PathJoin(startDirectory, "b01.lib"), tables.PointSymbolCodes,
                  tables.PointLibNames);
  ReadSymbolTable(host, PathJoin(startDirectory, "b02.lib"), tables.LineSymbolCodes,
                  tables.LineLibNames);
}

// Only the first 187 of the 250 entries are written; entries 187 to 249 keep whatever they held,
// zeros in a fresh AppState.
void FillPointSymbolNames(SymbolTables& tables) {
  for (int i = 0; i < SymbolTables::kPointSymbolCount; ++i)
    CopyToField(tables.PointSymbolNames[i], SymbolTables::kPointNameSize, kPointSymbolNames[i]);
}

}  // namespace qv
