// Small builders the little dialogs share: a field with its caption label as buddy in a grid
// row, a push button that Enter does not press, and the purple bold value labels of the
// windows that accompany a run.
#pragma once

#include <QString>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QHideEvent;
class QLineEdit;
class QLabel;
class QPushButton;
class QShowEvent;
class QWidget;

// The field gets the object name; its caption label (column 0) is its buddy, the field
// stands in column 1. Returns the caption label.
QLabel* Add_Caption_Row(QGridLayout* grid, int row, const char* name, const QString& caption,
                        QWidget* field);
// A button named `name`, added to `row`; Enter on the dialog does not press it.
QPushButton* Add_Button(QBoxLayout* row, QWidget* parent, const char* name, const QString& caption);
// A value label named `name`: purple and bold, selectable and reachable by keyboard.
QLabel* New_Value_Label(QWidget* parent, const char* name);
// A check box and a line edit named `name` (member name and objectName alike).
QCheckBox* New_Check_Box(QWidget* parent, const char* name, const char* caption);
QLineEdit* New_Line_Edit(QWidget* parent, const char* name, const char* text);

// Alt + the button's mnemonic presses it while the focus is within `scope` (the button's group
// box): the groups of one dialog can each answer the same key with their own button, where
// one key for the whole dialog would only move the focus between them.
void Scope_Mnemonic(QAbstractButton* button, QWidget* scope);
// A caption as a screen reader should say it: without its mnemonic mark and closing colon.
QString Spoken_Caption(const QString& caption);

// An editor of one experiment window names that window in its caption, "CW2 - <title>" (the
// title the editor was made with), so that a window brought in front under it never leaves in
// doubt which window it edits; without a window (slot outside 0..5) the title alone.
void Name_Window_In_Caption(QWidget* editor, int slot);

// Whether a show event opens a form (show(), open(), exec()) and a hide event closes it (Exit,
// Escape, the close box). The window system also hides and shows a form with the program
// (minimised, restored); that neither closes nor opens it: the form goes on as it was, what it
// counts goes on counting, what it runs goes on running, and nothing it shows is filled in
// again.
bool Opens(const QShowEvent* event);
bool Closes(const QHideEvent* event);
