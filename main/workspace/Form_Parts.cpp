/*
 * Builds the small pieces that dialogs share: captioned grid rows, buttons, value labels, check
 * boxes and line edits, each named by its object name. It also makes a button's mnemonic work only
 * within one part of a dialog, and strips a caption down to what a screen reader should say. For
 * an experiment window's editor it prefixes the window title with the window's number. It also
 * tells a show or hide event raised by the program apart from one raised by the window system. The
 * functions share no state except the title property that Name_Window_In_Caption keeps on each
 * editor.
 */
#include "workspace/Form_Parts.h"

#include "records/app_globals.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QShowEvent>
#include <QVariant>

QLabel* Add_Caption_Row(QGridLayout* grid, int row, const char* name, const QString& caption,
                        QWidget* field) {
    field->setObjectName(QString::fromLatin1(name));
    // The label gets the field's parent, and setBuddy makes the label's mnemonic move the focus to
    // the field.
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    return label;
}

QPushButton* Add_Button(QBoxLayout* row, QWidget* parent, const char* name,
                        const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // An auto-default button becomes the default while it has the focus, so Enter would press it;
    // turning this off leaves Enter to the dialog.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

QLabel* New_Value_Label(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("QLabel { color: purple; }"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Strong focus lets Tab reach the label, so its value can be selected and read from the
    // keyboard.
    label->setFocusPolicy(Qt::StrongFocus);
    return label;
}

QCheckBox* New_Check_Box(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QCheckBox(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* New_Line_Edit(QWidget* parent, const char* name, const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

void Scope_Mnemonic(QAbstractButton* button, QWidget* scope) {
    // The sequence is Alt plus the letter after a single '&'; a caption without one gives an empty
    // sequence, and then nothing changes.
    const QKeySequence key = QKeySequence::mnemonic(button->text());
    if (key.isEmpty()) return;
    // The button's own mnemonic would hold the key for the whole window.
    button->setShortcut(QKeySequence());
    auto* shortcut = new QShortcut(key, scope);
    // This context fires the shortcut only while the focus is on scope or one of its children.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        // A disabled or hidden button ignores the key; otherwise the focus moves to it first, as a
        // native mnemonic would do, and then it is clicked.
        if (!button->isEnabled() || !button->isVisible()) return;
        button->setFocus(Qt::ShortcutFocusReason);
        button->click();
    });
}

QString Spoken_Caption(const QString& caption) {
    QString text = caption;
    // Removes each '&' that is not followed by another '&'. So "&&" becomes "&", and "Save &As: "
    // becomes "Save As", after the trim and the colon chop.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

void Name_Window_In_Caption(QWidget* editor, int slot) {
    // The title the editor was made with, kept the first time it names a window.
    static const char* const own_title = "Own_Title";
    // The first call stores the editor's current title in a dynamic property, and later calls
    // build from that stored title, so prefixes never stack. With slot 1 the title becomes "CW2 -
    // Title"; with slot -1 it is "Title" alone.
    QVariant title = editor->property(own_title);
    if (!title.isValid()) {
        title = editor->windowTitle();
        editor->setProperty(own_title, title);
    }
    const QString text = title.toString();
    editor->setWindowTitle(slot >= 0 && slot < App_Globals::Spare_Slot
                               ? QStringLiteral("CW%1 - ").arg(slot + 1) + text
                               : text);
}

bool Opens(const QShowEvent* event) {
    // The window system marks minimise and restore events as spontaneous; only events raised by
    // the program itself count.
    return !event->spontaneous();
}

bool Closes(const QHideEvent* event) {
    return !event->spontaneous();
}
