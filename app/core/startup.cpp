// Start-up and shut-down of the main window, and the page change.
#include "core/form1.h"
#include "core/settings.h"
#include "core/symbol_tables.h"
#include "core/ui_text.h"
#include "platform/files.h"

namespace qv {

void TForm1::FormCreate() {
  AppState& s = st();
  s.ViewHeight = Image1->Height;
  s.ViewWidth = Image1->Width;
  // The start directory: the symbol tables, the template pieces and the
  // settings file live there.
  s.StartDirectory = CurrentDirectory();
  SetCurrentDirectory(s.StartDirectory);
  LoadLanguageText(*this);
  LoadSettings(*this);
  ReadSymbolTables(host(), s.StartDirectory, s.symbols);
  FillPointSymbolNames(s.symbols);
}

void TForm1::FormClose() { SaveSettingsOrReport(*this); }

void TForm1::PageControl1Change() {
  if (PageControl1->ActivePage() == TabSheet6) RedrawMapView();
}

}  // namespace qv
