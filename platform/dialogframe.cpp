#include "platform/dialogframe.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

// Marks a control already connected to the command table, so it is never connected twice.
constexpr char kRoutedProperty[] = "velnorRouted";
qreal templateFontScale = 1.0;

// Set on a check box or radio button while the program itself changes its state.
constexpr char kQuietProperty[] = "velnorQuietCheck";

// a * b / c rounded half away from zero, as dialog-unit conversion rounds.
int scaleRounded(int a, int b, int c) {
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// The id a control's objectName carries, or -1 when the name is not a plain decimal number.
int idOf(const QObject* object) {
    const QString name = object->objectName();
    if (name.isEmpty() || name.size() > 9) {
        return -1;
    }
    for (QChar c : name) {
        if (c < u'0' || c > u'9') {
            return -1;
        }
    }
    return name.toInt();
}

}  // namespace

DialogFrame::DialogFrame(QWidget* parent) : QDialog(parent) {
    setObjectName(idName(0));
}

DialogFrame::~DialogFrame() = default;

QString DialogFrame::idName(int id) {
    return QString::number(id);
}

QWidget* DialogFrame::control(int id) const {
    if (id == 0) {
        return const_cast<DialogFrame*>(this);
    }
    if (id < 0) {
        return nullptr;
    }
    return findChild<QWidget*>(idName(id));
}

void DialogFrame::setTemplateFont(int pointSize) {
    QFont templateFont = QApplication::font();
    if (pointSize > 0) {
        templateFont.setPointSizeF(pointSize * templateFontScale);
    }
    setFont(templateFont);
}

void DialogFrame::setTemplateFontScale(qreal scale) {
    templateFontScale = scale > 0 ? scale : 1.0;
}

void DialogFrame::setTemplateSize(int width, int height) {
    setFixedSize(mapDialogRect(QRect(0, 0, width, height)).size());
}

QSize DialogFrame::dialogBaseUnits() const {
    const QFontMetrics metrics(font());
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Average width of the 52 letters, rounded to the nearest pixel.
    const int averageWidth = (alphabet / 26 + 1) / 2;
    return QSize(averageWidth > 0 ? averageWidth : 1, metrics.height() > 0 ? metrics.height() : 1);
}

QRect DialogFrame::mapDialogRect(const QRect& dialogUnits) const {
    const QSize base = dialogBaseUnits();
    return QRect(scaleRounded(dialogUnits.x(), base.width(), 4),
                 scaleRounded(dialogUnits.y(), base.height(), 8),
                 scaleRounded(dialogUnits.width(), base.width(), 4),
                 scaleRounded(dialogUnits.height(), base.height(), 8));
}

void DialogFrame::onCommand(int id, CommandHandler handler) {
    commands_[id] = std::move(handler);
}

bool DialogFrame::runCommand(int id) {
    const auto found = commands_.find(id);
    if (found != commands_.end() && found->second) {
        // Copy first: a handler may replace its own table entry while it runs.
        const CommandHandler handler = found->second;
        handler();
        return true;
    }
    if (id == IDOK) {
        onOK();
        return true;
    }
    if (id == IDCANCEL) {
        onCancel();
        return true;
    }
    return false;
}

void DialogFrame::routeCommand(QObject* control) {
    if (control == nullptr || control == this || control->property(kRoutedProperty).toBool()) {
        return;
    }
    const int id = idOf(control);
    if (id <= 0) {
        return;
    }
    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
        // Every change of state runs the command once, whatever made it: a click, the keyboard,
        // or an assistive technology's toggle action (which toggles without a click). A radio
        // button runs it when it becomes checked, not when a neighbour takes the check away.
        //
        // The change queues its run. A click (mouse, keyboard, an assistive technology's press)
        // emits clicked() right after toggled() and runs it there, as any button's command runs;
        // a change without a click runs it from the event loop once the call that made it has
        // returned, so a message box the command opens never holds an assistive technology's
        // toggle action until the user closes it.
        auto* button = static_cast<QAbstractButton*>(control);
        const bool radio = qobject_cast<QRadioButton*>(control) != nullptr;
        auto latest = std::make_shared<std::shared_ptr<bool>>();
        connect(button, &QAbstractButton::toggled, this,
                [this, id, button, radio, latest](bool checked) {
                    if (button->property(kQuietProperty).toBool() || (radio && !checked)) {
                        return;
                    }
                    auto pending = std::make_shared<bool>(true);
                    *latest = pending;
                    QMetaObject::invokeMethod(
                        this,
                        [this, id, pending] {
                            if (*pending) {
                                *pending = false;
                                runCommand(id);
                            }
                        },
                        Qt::QueuedConnection);
                });
        connect(button, &QAbstractButton::clicked, this, [this, id, latest] {
            const std::shared_ptr<bool> pending = std::exchange(*latest, nullptr);
            if (pending && *pending) {
                *pending = false;
                runCommand(id);
            }
        });
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, id] { runCommand(id); });
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    } else {
        return;
    }
    control->setProperty(kRoutedProperty, true);
}

int DialogFrame::widthForText(const QWidget* control) {
    if (control == nullptr || control->property(kKeepsWidthProperty).toBool()) {
        return 0;
    }
    const QFontMetrics metrics(control->font());
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull()) {
            return 0;
        }
        return metrics.size(0, label->text()).width() + label->width() -
               label->contentsRect().width() + 2 * label->margin();
    }
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control)) {
        return static_cast<const QAbstractButton*>(control)->text().isEmpty()
                   ? 0
                   : control->sizeHint().width();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        if (button->text().isEmpty()) {
            return 0;
        }
        // The text is drawn inside the style's contents rectangle of the button.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.features = button->autoDefault() ? QStyleOptionButton::AutoDefaultButton
                                                : QStyleOptionButton::None;
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return metrics.size(Qt::TextShowMnemonic, button->text()).width() + button->width() -
               contents.width();
    }
    return 0;
}

void DialogFrame::growControl(QWidget* control, int width, const QList<QWidget*>& layout) {
    if (control == nullptr || width <= 0) {
        return;
    }
    const QRect old = control->geometry();
    const int oldRight = old.left() + old.width();  // one past the last pixel
    const int gap = mapDialogRect(QRect(0, 0, 3, 0)).width();
    const int textRight = old.left() + width;
    auto sameRow = [&old](const QRect& r) {
        return r.top() < old.top() + old.height() && r.top() + r.height() > old.top();
    };

    // The controls from `edge` on move right by `shift`: past the text, with a gap, when
    // something follows it in its own row; otherwise out of a group box it would stick out of.
    int edge = std::numeric_limits<int>::max();
    int shift = 0;
    for (QWidget* other : layout) {
        const QRect r = other->geometry();
        if (other != control && sameRow(r) && r.left() > old.left()) {
            edge = std::min(edge, r.left());
            shift = std::max(shift, textRight + gap - r.left());
        }
    }
    int newWidth = std::max(width, old.width());
    if (edge != std::numeric_limits<int>::max()) {
        // Up to its neighbour (where that now stands) less the gap, never over it.
        newWidth = std::max(width, std::min(old.width(), edge + shift - gap - old.left()));
    } else {
        if (width <= old.width()) {
            return;
        }
        edge = oldRight;
        for (QWidget* other : layout) {
            const QRect r = other->geometry();
            if (qobject_cast<QGroupBox*>(other) && r.contains(old)) {
                const int inner = std::max(r.left() + r.width() - oldRight, 0);
                shift = std::max(shift, textRight + inner - (r.left() + r.width()));
            }
        }
    }
    control->setGeometry(old.left(), old.top(), newWidth, old.height());
    if (shift <= 0) {
        return;
    }
    for (QWidget* other : layout) {
        if (other == control) {
            continue;
        }
        const QRect r = other->geometry();
        if (r.left() >= edge) {
            other->move(r.left() + shift, r.top());
        } else if (qobject_cast<QGroupBox*>(other) && r.left() + r.width() > edge - gap) {
            other->resize(r.width() + shift, r.height());
        }
    }
}

void DialogFrame::growToFitTexts(const QList<QWidget*>& layout) {
    QList<QWidget*> ordered = layout;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    for (QWidget* control : ordered) {
        growControl(control, widthForText(control), layout);
    }
}

void DialogFrame::growToFitTexts() {
    QList<QWidget*> layout;
    for (QObject* child : children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
            layout.append(widget);
        }
    }
    growToFitTexts(layout);
}

void DialogFrame::growToHoldControls() {
    const int margin = mapDialogRect(QRect(0, 0, 7, 0)).width();
    int right = 0;
    for (QObject* child : children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
            right = std::max(right, widget->x() + widget->width());
        }
    }
    if (right + margin <= width()) {
        return;
    }
    if (minimumWidth() == maximumWidth()) {
        setFixedSize(right + margin, height());
    } else {
        resize(right + margin, height());
    }
}

void DialogFrame::setCheckedQuietly(QAbstractButton* button, bool checked) {
    if (button == nullptr) {
        return;
    }
    const bool wasQuiet = button->property(kQuietProperty).toBool();
    button->setProperty(kQuietProperty, true);
    // Checking a radio button of an exclusive group unchecks its neighbour: that one only ever
    // runs its command on becoming checked, so it needs no mark.
    button->setChecked(checked);
    button->setProperty(kQuietProperty, wasQuiet);
}

void DialogFrame::initializeOnOpening() {
    if (!needsInit_ || initializing_) {
        return;
    }
    initializing_ = true;
    for (QObject* child : findChildren<QObject*>()) {
        routeCommand(child);
    }
    onInitDialog();
    initializing_ = false;
    needsInit_ = false;
}

void DialogFrame::onInitDialog() {
    writeFields();
}

void DialogFrame::onOK() {
    readFields();
    endDialog(IDOK);
}

void DialogFrame::onCancel() {
    endDialog(IDCANCEL);
}

void DialogFrame::endDialog(int result) {
    if (initializing_) {
        endedEarly_ = true;
        setResult(result);
        return;
    }
    done(result);
}

void DialogFrame::done(int result) {
    QDialog::done(result);
    needsInit_ = true;
}

int DialogFrame::exec() {
    initializeOnOpening();
    if (endedEarly_) {
        endedEarly_ = false;
        needsInit_ = true;
        return result();
    }
    return QDialog::exec();
}

void DialogFrame::setVisible(bool visible) {
    if (visible) {
        initializeOnOpening();
        if (endedEarly_) {
            // Ended from onInitDialog(): the dialog is not shown.
            endedEarly_ = false;
            needsInit_ = true;
            return;
        }
    }
    QDialog::setVisible(visible);
}

void DialogFrame::accept() {
    runCommand(IDOK);
}

void DialogFrame::reject() {
    runCommand(IDCANCEL);
}
