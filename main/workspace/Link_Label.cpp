#include "workspace/Link_Label.h"

#include <QKeyEvent>

Link_Label::Link_Label(const QString& caption, const QString& target, QWidget* parent)
    : QLabel(parent), target_(target) {
    setText(QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(target.toHtmlEscaped(), caption.toHtmlEscaped()));
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    // The focus shows as a dotted frame (a label draws none of its own); the frame's room is
    // kept when it is not shown, so nothing moves.
    setStyleSheet(QStringLiteral("QLabel { border: 1px solid transparent; }"
                                 "QLabel:focus { border: 1px dotted palette(text); }"));
    setAccessibleName(caption);
}

void Link_Label::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() & ~Qt::KeypadModifier) break;
        event->accept();
        emit linkActivated(target_);
        return;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}
