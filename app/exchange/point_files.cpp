#include "core/form1.h"

namespace qv {

// Not built yet.
void TForm1::CASS1Click() {}
void TForm1::CASS2Click() {}
void TForm1::CASS3Click() {}
void TForm1::CASS4Click() {}
void TForm1::CASS5Click() {}
void TForm1::SV3001Click() {}
void TForm1::SV3002Click() {}
void TForm1::SV3003Click() {}
void TForm1::SV3004Click() {}
void TForm1::SV3005Click() {}
void TForm1::CT21001Click() {}
void TForm1::CT21002Click() {}
void TForm1::CT21003Click() {}
void TForm1::CT21004Click() {}
void TForm1::CT21005Click() {}
void TForm1::TOPCON1Click() {}
void TForm1::TOPCON2Click() {}
void TForm1::TOPCON3Click() {}
void TForm1::TOPCON4Click() {}
void TForm1::TOPCON5Click() {}
void TForm1::StakeOutDataImportCASSClick() {}
void TForm1::StakeOutDataImportSV300Click() {}
void TForm1::StakeOutDataImportCT2100Click() {}
void TForm1::StakeOutDataImportTOPCONClick() {}

}  // namespace qv
