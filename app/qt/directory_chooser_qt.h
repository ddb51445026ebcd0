// The directory chooser "目录选择" as a real modal dialog, mirroring the
// headless form TForm2 (its drive list, directory list and OK button).
#pragma once

#include <string>

class QWidget;

namespace qv {

class TForm2;

// Runs the form as a modal dialog centred on the desktop and returns its
// modal result: mrOk after "确定", mrCancel when it was closed otherwise.
int ShowDirectoryChooser(TForm2& form, QWidget* parent);

// Host::ChooseDirectory through the form: true, and dir set to the directory
// the form shows (native path), when the user confirmed with "确定".
bool ChooseDirectoryWith(TForm2& form, QWidget* parent, std::string& dir);

}  // namespace qv
