// The display settings (angle unit, length unit, coordinate order): their
// combo boxes, the settings file "Settings.ini" in the start directory, the
// column headings that follow the coordinate order, and the re-expression of
// the values shown when the user picks another unit or order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/units.h"
#include "platform/files.h"

namespace qv {

class TForm1;

// The file word of a code, or "" for a code without a word.
const char* AngleUnitWord(int code);
const char* LengthUnitWord(int code);
const char* CoordinateOrderWord(int code);

// The settings file's text: three lines, each a word and "\r\n".
std::string SettingsText(const Units& units);
// Sets the units from the words of a settings file's text: the first word
// for the angle unit, the second for the length unit, the third for the
// coordinate order; a word that is not exactly one of its line's words
// (letter case included), or a missing word, keeps that setting.
void ParseSettings(std::string_view text, Units& units);

// The settings as read from a project file's header: each code is taken only
// when it is a known code (angle and length 0 to 2, order 0 or 1); any other
// value keeps that setting.  Nothing is shown or saved; the caller follows
// with ShowUnits and SaveSettingsOrReport.
void ApplyHeaderUnits(Units& units, int32_t angleUnit, int32_t lengthUnit, int32_t coordinateOrder);

// The combo boxes show the settings (no change event runs).
void ShowAngleUnit(TForm1& form);
void ShowLengthUnit(TForm1& form);
// Also writes the plan-coordinate headings of the known-point, stake-out,
// raw-record, road and station grids in the order.
void ShowCoordinateOrder(TForm1& form);
void ShowUnits(TForm1& form);

// The path of "Settings.ini": in the start directory once it is known.
std::string SettingsPath(const TForm1& form);
// Writes "Settings.ini" (replacing it whole); false when it could not be
// written.
WriteResult SaveSettings(TForm1& form);
// Writes "Settings.ini" and shows a message when it could not be written
// (closing the window, opening a project that carries its own settings).
void SaveSettingsOrReport(TForm1& form);
// Reads "Settings.ini" into the settings and shows them; a missing file is
// first written with the settings as they stand.
void LoadSettings(TForm1& form);

// The combo boxes' change operations: the new setting comes from the combo
// box, and every value shown in the old unit or order is re-expressed.  A
// cell that is not a number raises EConvertError and leaves every grid, box
// and setting as it was (the combo box shows the old setting again).
void ChangeAngleUnit(TForm1& form);
void ChangeLengthUnit(TForm1& form);
void ChangeCoordinateOrder(TForm1& form);

}  // namespace qv
