#include "ui/elidedlabel.h"

#include <QPainter>
#include <QStyle>

#include "platform/dialogframe.h"

CElidedLabel::CElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // A device's text of any length: shortened with an ellipsis, never widening the window.
    setProperty(DialogFrame::kKeepsWidthProperty, true);
}

void CElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          shown, foregroundRole());
}
