// The main window as the form resource defines it: every component with its
// parent, default caption and default state, in creation order.
#include "core/form1.h"

namespace qv {

namespace {

using K = Kind;

// Entries are listed parent before child: each .parent, and each .popup, names an entry placed
// earlier in the table, so a builder that walks it in order can resolve names it has already
// created. A menu item's parent may be another item, which gives submenus: CASS4 sits under N12,
// which sits under PopupMenu2. .text holds different things for different kinds: an edit's
// starting text, the save dialog's "qvr", and the combo boxes' choices joined by '|'. In
// .coordinateCols every set bit lies below the grid's .cols: 0b1100 sets bits 2 and 3 of
// StringGrid1's 5 columns, and 0b110110000 sets bits 4, 5, 7 and 8 of StringGrid9's 10.
const ComponentDef kForm1[] = {
    {.name = "Form1", .kind = K::Form, .caption = "QAVIR6 Tools", .width = 796, .height = 581},
    {.name = "Button1", .kind = K::Button, .parent = "Form1", .caption = "打开文件"},
    {.name = "Button2", .kind = K::Button, .parent = "Form1", .caption = "保存文件"},
    {.name = "LabelFileName", .kind = K::Label, .parent = "Form1", .caption = ""},
    {.name = "StatusBar1", .kind = K::StatusBar, .parent = "Form1", .text = "50|50|250|250"},
    {.name = "OpenDialog1", .kind = K::OpenDialog, .parent = "Form1"},
    {.name = "SaveDialog1", .kind = K::SaveDialog, .parent = "Form1", .text = "qvr"},

    // Popup menus come first so that components can name them.
    {.name = "PopupMenu1", .kind = K::PopupMenu, .parent = "Form1"},
    {.name = "EXEXL1", .kind = K::MenuItem, .parent = "PopupMenu1", .caption = "文本转入"},
    {.name = "N1", .kind = K::MenuItem, .parent = "PopupMenu1", .caption = "转成文本"},
    {.name = "pmClear1", .kind = K::MenuItem, .parent = "PopupMenu1", .caption = "清除"},

    {.name = "PopupMenu2", .kind = K::PopupMenu, .parent = "Form1"},
    {.name = "DXF1", .kind = K::MenuItem, .parent = "PopupMenu2", .caption = "转成DXF格式"},
    {.name = "ToText", .kind = K::MenuItem, .parent = "PopupMenu2", .caption = "转成文本"},
    {.name = "N12", .kind = K::MenuItem, .parent = "PopupMenu2", .caption = "数据导出"},
    {.name = "CASS4", .kind = K::MenuItem, .parent = "N12", .caption = "CASS格式"},
    {.name = "SV3004", .kind = K::MenuItem, .parent = "N12", .caption = "SV300格式"},
    {.name = "CT21004", .kind = K::MenuItem, .parent = "N12", .caption = "CT2100格式"},
    {.name = "TOPCON4", .kind = K::MenuItem, .parent = "N12", .caption = "TOPCON格式"},

    {.name = "PopupMenu3", .kind = K::PopupMenu, .parent = "Form1"},
    {.name = "N2", .kind = K::MenuItem, .parent = "PopupMenu3", .caption = "转成文本"},
    {.name = "N11", .kind = K::MenuItem, .parent = "PopupMenu3", .caption = "数据导出"},
    {.name = "CASS1", .kind = K::MenuItem, .parent = "N11", .caption = "CASS格式"},
    {.name = "SV3001", .kind = K::MenuItem, .parent = "N11", .caption = "SV300格式"},
    {.name = "CT21001", .kind = K::MenuItem, .parent = "N11", .caption = "CT2100格式"},
    {.name = "TOPCON1", .kind = K::MenuItem, .parent = "N11", .caption = "TOPCON格式"},
    {.name = "pmClear3", .kind = K::MenuItem, .parent = "PopupMenu3", .caption = "清除"},

    {.name = "PopupMenu4", .kind = K::PopupMenu, .parent = "Form1"},
    {.name = "N4", .kind = K::MenuItem, .parent = "PopupMenu4", .caption = "导出文本"},
    {.name = "DXF2", .kind = K::MenuItem, .parent = "PopupMenu4", .caption = "导出DXF"},

    {.name = "PopupMenu5", .kind = K::PopupMenu, .parent = "Form1"},
    {.name = "N5", .kind = K::MenuItem, .parent = "PopupMenu5", .caption = "文本转入"},
    {.name = "N9", .kind = K::MenuItem, .parent = "PopupMenu5", .caption = "数据导入"},
    {.name = "CASS5", .kind = K::MenuItem, .parent = "N9", .caption = "CASS格式"},
    {.name = "SV3005", .kind = K::MenuItem, .parent = "N9", .caption = "SV300格式"},
    {.name = "CT21005", .kind = K::MenuItem, .parent = "N9", .caption = "CT2100格式"},
    {.name = "TOPCON5", .kind = K::MenuItem, .parent = "N9", .caption = "TOPCON格式"},
    {.name = "N6", .kind = K::MenuItem, .parent = "PopupMenu5", .caption = "转成文本"},
    {.name = "N3", .kind = K::MenuItem, .parent = "PopupMenu5", .caption = "数据导出"},
    {.name = "CASS2", .kind = K::MenuItem, .parent = "N3", .caption = "CASS格式"},
    {.name = "SV3002", .kind = K::MenuItem, .parent = "N3", .caption = "SV300格式"},
    {.name = "CT21002", .kind = K::MenuItem, .parent = "N3", .caption = "CT2100格式"},
    {.name = "TOPCON2", .kind = K::MenuItem, .parent = "N3", .caption = "TOPCON格式"},
    {.name = "pmClear5", .kind = K::MenuItem, .parent = "PopupMenu5", .caption = "清除"},

    {.name = "PopupMenu6", .kind = K::PopupMenu, .parent = "Form1"},
    {.name = "N7", .kind = K::MenuItem, .parent = "PopupMenu6", .caption = "文本转入"},
    {.name = "StakeOutDataImport", .kind = K::MenuItem, .parent = "PopupMenu6", .caption = "数据导入"},
    {.name = "StakeOutDataImportCASS", .kind = K::MenuItem, .parent = "StakeOutDataImport", .caption = "CASS格式"},
    {.name = "StakeOutDataImportSV300", .kind = K::MenuItem, .parent = "StakeOutDataImport", .caption = "SV300格式"},
    {.name = "StakeOutDataImportCT2100", .kind = K::MenuItem, .parent = "StakeOutDataImport", .caption = "CT2100格式"},
    {.name = "StakeOutDataImportTOPCON", .kind = K::MenuItem, .parent = "StakeOutDataImport", .caption = "TOPCON格式"},
    {.name = "N8", .kind = K::MenuItem, .parent = "PopupMenu6", .caption = "转成文本"},
    {.name = "N10", .kind = K::MenuItem, .parent = "PopupMenu6", .caption = "数据导出"},
    {.name = "CASS3", .kind = K::MenuItem, .parent = "N10", .caption = "CASS格式"},
    {.name = "SV3003", .kind = K::MenuItem, .parent = "N10", .caption = "SV300格式"},
    {.name = "CT21003", .kind = K::MenuItem, .parent = "N10", .caption = "CT2100格式"},
    {.name = "TOPCON3", .kind = K::MenuItem, .parent = "N10", .caption = "TOPCON格式"},
    {.name = "pmClear6", .kind = K::MenuItem, .parent = "PopupMenu6", .caption = "清除"},

    {.name = "PopupMenu7", .kind = K::PopupMenu, .parent = "Form1"},
    {.name = "N13", .kind = K::MenuItem, .parent = "PopupMenu7", .caption = "文本转入"},
    {.name = "N14", .kind = K::MenuItem, .parent = "PopupMenu7", .caption = "转成文本"},
    {.name = "pmClear7", .kind = K::MenuItem, .parent = "PopupMenu7", .caption = "清除"},

    {.name = "PageControl1", .kind = K::PageControl, .parent = "Form1"},

    {.name = "TabSheet1", .kind = K::TabSheet, .parent = "PageControl1", .caption = "已知点坐标列表"},
    {.name = "StringGrid1", .kind = K::StringGrid, .parent = "TabSheet1", .cols = 5, .rows = 1000, .popup = "PopupMenu5",
     .coordinateCols = 0b1100},

    {.name = "TabSheet2", .kind = K::TabSheet, .parent = "PageControl1", .caption = "放样点坐标列表", .flags = kTabHidden},
    {.name = "StringGrid2", .kind = K::StringGrid, .parent = "TabSheet2", .cols = 5, .rows = 1000, .popup = "PopupMenu6",
     .coordinateCols = 0b1100},

    {.name = "TabSheet3", .kind = K::TabSheet, .parent = "PageControl1", .caption = "放样距离角度列表"},
    {.name = "StringGrid3", .kind = K::StringGrid, .parent = "TabSheet3", .cols = 5, .rows = 1000, .popup = "PopupMenu1"},

    {.name = "TabSheet4", .kind = K::TabSheet, .parent = "PageControl1", .caption = "后方交会观测数据列表", .flags = kTabHidden},
    {.name = "StringGrid4", .kind = K::StringGrid, .parent = "TabSheet4", .cols = 7, .rows = 1000, .popup = "PopupMenu1",
     .coordinateCols = 0b1100000},

    {.name = "TabSheet8", .kind = K::TabSheet, .parent = "PageControl1", .caption = "原始数据记录列表"},
    {.name = "StringGrid7", .kind = K::StringGrid, .parent = "TabSheet8", .cols = 10, .rows = 1000, .popup = "PopupMenu3",
     .coordinateCols = 0b110000000},

    {.name = "TabSheet10", .kind = K::TabSheet, .parent = "PageControl1", .caption = "代码列表"},
    {.name = "StringGrid8", .kind = K::StringGrid, .parent = "TabSheet10", .cols = 2, .rows = 31, .popup = "PopupMenu7"},

    {.name = "TabSheet5", .kind = K::TabSheet, .parent = "PageControl1", .caption = "公路放样数据"},
    {.name = "Label1", .kind = K::Label, .parent = "TabSheet5", .caption = "平曲线要素："},
    {.name = "StringGrid5", .kind = K::StringGrid, .parent = "TabSheet5", .cols = 6, .rows = 1000, .popup = "PopupMenu1",
     .coordinateCols = 0b110},
    {.name = "Label2", .kind = K::Label, .parent = "TabSheet5", .caption = "竖曲线要素："},
    {.name = "StringGrid6", .kind = K::StringGrid, .parent = "TabSheet5", .cols = 4, .rows = 1000, .popup = "PopupMenu1"},

    {.name = "TabSheet6", .kind = K::TabSheet, .parent = "PageControl1", .caption = "图形显示"},
    {.name = "Image1", .kind = K::Image, .parent = "TabSheet6", .popup = "PopupMenu2", .width = 746, .height = 445},
    {.name = "ToolBar1", .kind = K::ToolBar, .parent = "TabSheet6"},
    {.name = "ToolButton1", .kind = K::ToolButton, .parent = "ToolBar1"},
    {.name = "ToolButton2", .kind = K::ToolButton, .parent = "ToolBar1"},
    {.name = "ToolButton3", .kind = K::ToolButton, .parent = "ToolBar1"},
    {.name = "ToolButton5", .kind = K::ToolButton, .parent = "ToolBar1"},
    {.name = "ToolButton4", .kind = K::ToolButton, .parent = "ToolBar1"},
    {.name = "ToolButton6", .kind = K::ToolButton, .parent = "ToolBar1"},

    {.name = "TabSheet9", .kind = K::TabSheet, .parent = "PageControl1", .caption = "断面图"},
    {.name = "ListBox1", .kind = K::ListBox, .parent = "TabSheet9"},
    {.name = "Splitter1", .kind = K::Splitter, .parent = "TabSheet9"},
    {.name = "Chart1", .kind = K::Chart, .parent = "TabSheet9", .popup = "PopupMenu4"},
    {.name = "Splitter2", .kind = K::Splitter, .parent = "TabSheet9"},
    {.name = "Memo2", .kind = K::Memo, .parent = "TabSheet9"},

    {.name = "TabSheet11", .kind = K::TabSheet, .parent = "PageControl1", .caption = "测站重算"},
    {.name = "Label11", .kind = K::Label, .parent = "TabSheet11", .caption = "测站浏览"},
    {.name = "StringGrid9", .kind = K::StringGrid, .parent = "TabSheet11", .cols = 10, .rows = 1000, .fixedCols = 1,
     .flags = kNoEdit, .coordinateCols = 0b110110000},
    {.name = "Label21", .kind = K::Label, .parent = "TabSheet11", .caption = "原始定向数据："},
    {.name = "Label22", .kind = K::Label, .parent = "TabSheet11", .caption = "修改定向数据："},
    {.name = "Label20", .kind = K::Label, .parent = "TabSheet11", .caption = "仪器高："},
    {.name = "Edit8", .kind = K::Edit, .parent = "TabSheet11", .flags = kReadOnly | kDisabled},
    {.name = "Edit19", .kind = K::Edit, .parent = "TabSheet11"},
    {.name = "Label12", .kind = K::Label, .parent = "TabSheet11", .caption = "测站点名："},
    {.name = "Edit9", .kind = K::Edit, .parent = "TabSheet11", .flags = kReadOnly | kDisabled},
    {.name = "Edit20", .kind = K::Edit, .parent = "TabSheet11", .flags = kDisabled},
    {.name = "Label14", .kind = K::Label, .parent = "TabSheet11", .caption = "测站N："},
    {.name = "Edit10", .kind = K::Edit, .parent = "TabSheet11", .flags = kReadOnly | kDisabled},
    {.name = "Edit21", .kind = K::Edit, .parent = "TabSheet11"},
    {.name = "Label15", .kind = K::Label, .parent = "TabSheet11", .caption = "测站E："},
    {.name = "Edit13", .kind = K::Edit, .parent = "TabSheet11", .flags = kReadOnly | kDisabled},
    {.name = "Edit22", .kind = K::Edit, .parent = "TabSheet11"},
    {.name = "Label16", .kind = K::Label, .parent = "TabSheet11", .caption = "测站Z："},
    {.name = "Edit14", .kind = K::Edit, .parent = "TabSheet11", .flags = kReadOnly | kDisabled},
    {.name = "Edit23", .kind = K::Edit, .parent = "TabSheet11"},
    {.name = "Label13", .kind = K::Label, .parent = "TabSheet11", .caption = "后视点名："},
    {.name = "Edit15", .kind = K::Edit, .parent = "TabSheet11", .flags = kReadOnly | kDisabled},
    {.name = "Edit24", .kind = K::Edit, .parent = "TabSheet11", .flags = kDisabled},
    {.name = "Label17", .kind = K::Label, .parent = "TabSheet11", .caption = "后视N："},
    {.name = "Edit16", .kind = K::Edit, .parent = "TabSheet11", .flags = kReadOnly | kDisabled},
    {.name = "Edit25", .kind = K::Edit, .parent = "TabSheet11"},
    {.name = "Label18", .kind = K::Label, .parent = "TabSheet11", .caption = "后视E："},
    {.name = "Edit17", .kind = K::Edit, .parent = "TabSheet11", .flags = kReadOnly | kDisabled},
    {.name = "Edit26", .kind = K::Edit, .parent = "TabSheet11"},
    {.name = "Label19", .kind = K::Label, .parent = "TabSheet11", .caption = "后视方位角："},
    {.name = "Edit18", .kind = K::Edit, .parent = "TabSheet11", .flags = kReadOnly | kDisabled},
    {.name = "Edit27", .kind = K::Edit, .parent = "TabSheet11"},
    {.name = "Button3", .kind = K::Button, .parent = "TabSheet11", .caption = "重算"},

    {.name = "TabSheet7", .kind = K::TabSheet, .parent = "PageControl1", .caption = "设置", .flags = kActive},
    {.name = "GroupBox1", .kind = K::GroupBox, .parent = "TabSheet7", .caption = "图形DXF转换"},
    {.name = "Label5", .kind = K::Label, .parent = "GroupBox1", .caption = "输出比例:"},
    {.name = "Edit1", .kind = K::Edit, .parent = "GroupBox1", .text = "1000"},
    {.name = "CheckBox6", .kind = K::CheckBox, .parent = "GroupBox1", .caption = "转到同一个图层"},
    {.name = "CheckBox7", .kind = K::CheckBox, .parent = "GroupBox1", .caption = "转出所有高程"},
    {.name = "CheckBox8", .kind = K::CheckBox, .parent = "GroupBox1", .caption = "SPLINE->PLINE"},

    {.name = "GroupBox2", .kind = K::GroupBox, .parent = "TabSheet7", .caption = "等高线"},
    {.name = "CheckBox1", .kind = K::CheckBox, .parent = "GroupBox2", .caption = "构造三角网", .flags = kChecked},
    {.name = "CheckBox2", .kind = K::CheckBox, .parent = "GroupBox2", .caption = "追踪等高线", .flags = kChecked},
    {.name = "CheckBox4", .kind = K::CheckBox, .parent = "GroupBox2", .caption = "输出到文件", .flags = kChecked},
    {.name = "CheckBox5", .kind = K::CheckBox, .parent = "GroupBox2", .caption = "等高线曲线显示"},
    {.name = "Label4", .kind = K::Label, .parent = "GroupBox2", .caption = "最大边长"},
    {.name = "Edit5", .kind = K::Edit, .parent = "GroupBox2", .text = "100"},
    {.name = "Label6", .kind = K::Label, .parent = "GroupBox2", .caption = "最小高程"},
    {.name = "Edit6", .kind = K::Edit, .parent = "GroupBox2", .text = "0"},
    {.name = "Label7", .kind = K::Label, .parent = "GroupBox2", .caption = "最大高程"},
    {.name = "Edit7", .kind = K::Edit, .parent = "GroupBox2", .text = "1000"},
    {.name = "Label3", .kind = K::Label, .parent = "GroupBox2", .caption = "等高距"},
    {.name = "Edit3", .kind = K::Edit, .parent = "GroupBox2", .text = "1"},
    {.name = "Button4", .kind = K::Button, .parent = "GroupBox2", .caption = "输出等高线"},
    {.name = "Label33", .kind = K::Label, .parent = "GroupBox2", .caption = "高程注记尾数", .flags = kHidden},
    {.name = "RadioButton4", .kind = K::RadioButton, .parent = "GroupBox2", .caption = "1位", .flags = kHidden},
    {.name = "RadioButton5", .kind = K::RadioButton, .parent = "GroupBox2", .caption = "2位", .flags = kHidden | kChecked},

    {.name = "GroupBox3", .kind = K::GroupBox, .parent = "TabSheet7", .caption = "图形显示"},
    {.name = "CheckBox3", .kind = K::CheckBox, .parent = "GroupBox3", .caption = "显示输入点坐标", .flags = kChecked},
    {.name = "CheckBox9", .kind = K::CheckBox, .parent = "GroupBox3", .caption = "显示放样坐标点", .flags = kChecked},
    {.name = "CheckBox10", .kind = K::CheckBox, .parent = "GroupBox3", .caption = "显示地形图", .flags = kChecked},
    {.name = "CheckBox11", .kind = K::CheckBox, .parent = "GroupBox3", .caption = "显示线路交点"},

    {.name = "GroupBox4", .kind = K::GroupBox, .parent = "TabSheet7", .caption = "断面DXF输出"},
    {.name = "Label8", .kind = K::Label, .parent = "GroupBox4", .caption = "纵向比例"},
    {.name = "Edit2", .kind = K::Edit, .parent = "GroupBox4", .text = "200"},
    {.name = "Label9", .kind = K::Label, .parent = "GroupBox4", .caption = "横向比例"},
    {.name = "Edit4", .kind = K::Edit, .parent = "GroupBox4", .text = "1000"},

    {.name = "GroupBoxUnits", .kind = K::GroupBox, .parent = "TabSheet7", .caption = "单位设置"},
    {.name = "LabelAngle", .kind = K::Label, .parent = "GroupBoxUnits", .caption = "角度:"},
    {.name = "ComboBoxAngle", .kind = K::ComboBox, .parent = "GroupBoxUnits", .text = "Degree|Gon|Mil"},
    {.name = "LabelLength", .kind = K::Label, .parent = "GroupBoxUnits", .caption = "距离:"},
    {.name = "ComboBoxLength", .kind = K::ComboBox, .parent = "GroupBoxUnits", .text = "Meter|Feet|InterFeet"},

    {.name = "GroupBoxCoordinate", .kind = K::GroupBox, .parent = "TabSheet7", .caption = "坐标格式"},
    {.name = "LabelCoordinate", .kind = K::Label, .parent = "GroupBoxCoordinate", .caption = "坐标格式:"},
    {.name = "ComboBoxCoordinate", .kind = K::ComboBox, .parent = "GroupBoxCoordinate", .text = "N - E - Z|E - N - Z"},

    {.name = "Memo1", .kind = K::Memo, .parent = "TabSheet7"},
    {.name = "Label10", .kind = K::Label, .parent = "TabSheet7", .caption = "图廓：", .flags = kHidden},
    {.name = "Edit11", .kind = K::Edit, .parent = "TabSheet7", .text = "250", .flags = kHidden},
    {.name = "Edit12", .kind = K::Edit, .parent = "TabSheet7", .text = "250", .flags = kHidden},
};

}  // namespace

// Hands out the form table for building the window. It returns a pointer to the table's first
// entry and writes the entry count into count. The table has static storage, so the pointer stays
// valid for the whole run. It is read-only, since the entries are const. It needs no setup and can
// be called any number of times. Each call gives back the same pointer and the same count.
const ComponentDef* Form1Definition(size_t& count) {
  // Element count from sizeof: the whole array's size divided by one entry's size. For example,
  // three entries of 64 bytes give 192 / 64 = 3. This works only because kForm1 is a true array in
  // this scope. Adding or removing a table row changes the count at compile time, with no constant
  // to keep in step.
  count = sizeof kForm1 / sizeof kForm1[0];
  // The caller gets the table itself, not a copy. Valid entries run from index 0 to count - 1, and
  // reading past count goes beyond the array.
  return kForm1;
}

}  // namespace qv
