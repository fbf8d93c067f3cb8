// An underlined link caption that the keyboard works as the mouse does: it takes the focus
// with Tab, and Enter or Space activate its link (a plain rich-text label lets Enter through
// to the dialog's default button and ignores Space).
#pragma once

#include <QLabel>

class Link_Label : public QLabel {
public:
    // Shows `caption` as a link to `target`; linkActivated(target) on a click, Enter or Space.
    Link_Label(const QString& caption, const QString& target, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString target_;
};
