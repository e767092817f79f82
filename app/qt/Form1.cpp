// Form1: its controls laid out in twips, its menus, and the wiring of its events.
#include "app/qt/Form1.h"

#include "app/Form1Events.h"
#include "app/StartUp.h"
#include "app/qt/Canvas.h"
#include "core/Program.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QRawFont>
#include <QStaticText>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextLayout>

#include <array>
#include <tuple>
#include <utility>
#include <vector>

#include "itanarabe.xpm"

namespace {

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void setColor(QWidget* widget, QPalette::ColorRole role, QColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// The window's one face for menus, labels, buttons and the number box: a Japanese Gothic UI face,
// so that kana, digits and Latin letters come from one font. The Windows faces the layout was drawn
// with come first, then those a Linux desktop has; fonts-ipafont-gothic gives IPAPGothic.
QFont uiFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS UI Gothic"), QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic")});
    font.setPointSize(9);
    return font;
}

// Enter, Return and keypad Enter press the focused button as Space does: down when the key goes
// down, one click when it comes up, nothing for the key's auto-repeat. Qt itself lets Enter press
// only the default button of a dialog, and at once on the press. Qt also paints a button at once
// when Space takes it down and again before its click; here it is painted with everything else
// when the event loop next paints, so a press and release that come together, as when Next ends
// a pause, paint nothing before the panel goes.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!isPressKey(*event)) {
            QPushButton::keyPressEvent(event);
            return;
        }
        if (!event->isAutoRepeat()) {
            setDown(true);
            emit pressed();
        }
        event->accept();
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (!isPressKey(*event)) {
            QPushButton::keyReleaseEvent(event);
            return;
        }
        // One click, as Qt's own release of Space gives, but without the paint of the button that
        // Qt makes before it signals the click.
        if (!event->isAutoRepeat() && isDown()) {
            setDown(false);
            emit released();
            emit clicked(isChecked());
        }
        event->accept();
    }

private:
    static bool isPressKey(const QKeyEvent& event)
    {
        switch (event.key()) {
        case Qt::Key_Space:
        case Qt::Key_Select:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            return false;
        }
    }
};

// A control on the panel that keeps each look in a picture. The panel copies the pictures of its
// controls with its own face in one picture (see PanelFrame) and tells each control it covered
// that the paint Qt gives it next, in the same pass, has nothing left to do.
class PanelPart {
public:
    // The picture of the control's look as it is now, or none if that look is not kept.
    virtual const QPixmap* currentPicture() const = 0;
    void coverNextPaint() { m_covered = true; }

protected:
    ~PanelPart() = default;
    // True once, at the paint the panel covered.
    bool takeCovered() { return std::exchange(m_covered, false); }

private:
    bool m_covered = false;
};

// Next and Abort: a pause paints both, and the style lays out and shapes their text and strokes
// their rounded edges afresh at every paint, a sixth of the processor time of a pause answered at
// once. Their look changes only with their state (focus, press, the pointer over them), palette,
// font, text and size, so each look is painted once into a picture and copied from then on. The
// picture starts as the panel's own flat face, which is what lies under the button, so its
// antialiased corners and text come out as the style paints them on the panel. The painter is set
// up by hand as Qt sets one up on the widget: a style painter on a picture takes none of the
// widget's font or colors.
class PanelButton final : public PushButton, public PanelPart {
public:
    using PushButton::PushButton;

    const QPixmap* currentPicture() const override
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        return !m_picture.isNull() && lookOf(option) == m_look ? &m_picture : nullptr;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (takeCovered())
            return;
        QStyleOptionButton option;
        initStyleOption(&option);
        const Look look = lookOf(option);
        if (m_picture.isNull() || !(look == m_look)) {
            m_picture = QPixmap(size() * look.ratio);
            m_picture.setDevicePixelRatio(look.ratio);
            m_picture.fill(QColor::fromRgba(look.under));
            // Set up as Qt sets up a painter on the widget itself.
            QPainter painter(&m_picture);
            painter.setFont(font());
            painter.setPen(QPen(palette().brush(foregroundRole()), 1));
            painter.setBackground(palette().brush(backgroundRole()));
            painter.setLayoutDirection(layoutDirection());
            style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
            m_look = look;
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    struct Look {
        QStyle::State state;
        QStyleOptionButton::ButtonFeatures features;
        QSize size;
        qreal ratio = 1;
        qint64 palette = 0;
        QRgb under = 0;
        QFont font;
        QString text;
        const QStyle* style = nullptr;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Look&) const = default;
    };
    Look lookOf(const QStyleOptionButton& option) const
    {
        const QWidget* panel = parentWidget();
        return Look{option.state,
                    option.features,
                    size(),
                    devicePixelRatio(),
                    palette().cacheKey(),
                    panel->palette().color(panel->backgroundRole()).rgba(),
                    font(),
                    text(),
                    style(),
                    layoutDirection()};
    }
    Look m_look;
    QPixmap m_picture;
};

// The panel's face and frame and the heading of its number are painted at every pause, the
// heading's text laid out and shaped afresh each time (together an eighth of the processor time
// of a pause answered at once), and neither ever changes. So each one's look is taken once, by
// its own paint into a picture, and copied from then on. The picture of a control without a
// background of its own starts as what lies under it, the panel's flat face. A widget cannot be
// rendered from inside a paint: the look is taken when the window is built and again after any
// paint that found it changed.
template <typename Base>
class LookKept : public Base {
public:
    using Base::Base;

    void takeLook()
    {
        m_takeQueued = false;
        const Look look = currentLook();
        QPixmap picture(this->size() * look.ratio);
        picture.setDevicePixelRatio(look.ratio);
        picture.fill(QColor::fromRgba(look.under));
        m_taking = true;
        this->render(&picture, QPoint(), QRegion(),
                     this->autoFillBackground() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        m_taking = false;
        m_picture = picture;
        m_look = look;
    }

    // The picture of the look as it is now, or none if that look is not kept.
    const QPixmap* keptPicture() const
    {
        return !m_taking && !m_picture.isNull() && currentLook() == m_look ? &m_picture : nullptr;
    }

protected:
    bool taking() const { return m_taking; }

    // What the look depends on besides size, palette, font, style and being enabled: settings of
    // the control's own kind, and its text. Compared at every paint, so plain numbers.
    struct Detail {
        std::array<int, 9> settings{};
        QString text;
        bool operator==(const Detail&) const = default;
    };
    virtual Detail lookDetail() const = 0;

    void paintEvent(QPaintEvent* event) override
    {
        if (!m_taking && !m_picture.isNull() && currentLook() == m_look) {
            QPainter painter(this);
            painter.drawPixmap(0, 0, m_picture);
            return;
        }
        // A control that fills its own background but tells Qt its paint covers it all: the
        // picture does, and Qt's own fill under it would only be painted over.
        if (this->autoFillBackground() && this->testAttribute(Qt::WA_OpaquePaintEvent)) {
            QPainter painter(this);
            painter.fillRect(this->rect(), this->palette().brush(this->backgroundRole()));
        }
        Base::paintEvent(event);
        if (!m_taking && !m_takeQueued) {
            m_takeQueued = true;
            QMetaObject::invokeMethod(this, &LookKept::takeLook, Qt::QueuedConnection);
        }
    }

private:
    struct Look {
        QSize size;
        qreal ratio = 1;
        qint64 palette = 0;
        QRgb ink = 0;  // of the palette's current group, which follows the window's activation
        QRgb face = 0; // likewise
        QRgb under = 0;
        QFont font;
        Detail detail;
        bool enabled = true;
        const QStyle* style = nullptr;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Look&) const = default;
    };
    Look currentLook() const
    {
        const QWidget* parent = this->parentWidget();
        const QPalette& palette = this->palette();
        return Look{this->size(),
                    this->devicePixelRatio(),
                    palette.cacheKey(),
                    palette.color(this->foregroundRole()).rgba(),
                    palette.color(this->backgroundRole()).rgba(),
                    parent->palette().color(parent->backgroundRole()).rgba(),
                    this->font(),
                    lookDetail(),
                    this->isEnabled(),
                    this->style(),
                    this->layoutDirection()};
    }

    Look m_look;
    QPixmap m_picture;
    bool m_taking = false;
    bool m_takeQueued = false;
};

// The panel, with its heading, Next and Abort: each keeps its looks, and a pause would still give
// each a paint of its own, with a painter of its own on the window (a twentieth of a pause for
// the three controls), to copy a picture that is the same at every pause. So the panel keeps one
// more picture, its face with the pictures of those controls copied on in their places and in
// their order, for as long as each one's look stays the one in its picture, and copies that
// picture instead; a control it covered returns from the paint Qt gives it right after, in the
// same pass (Qt paints a control that has no background of its own straight after what lies
// under it, wherever the region to paint meets it). A control whose look is not kept paints
// itself, and then nobody is covered.
class PanelFrame final : public LookKept<QFrame> {
public:
    explicit PanelFrame(QWidget* parent) : LookKept(parent)
    {
        // Its picture is its face too: Qt need not fill the face first at every paint.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // A control of the panel's own, whose picture the panel may copy with its face.
    void addPart(QWidget* control, PanelPart* part) { m_parts.push_back({control, part}); }

protected:
    Detail lookDetail() const override
    {
        const QRect r = frameRect();
        return Detail{{frameStyle(), lineWidth(), midLineWidth(), r.x(), r.y(), r.width(), r.height()}, {}};
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (!taking() && paintWhole(event->region()))
            return;
        LookKept::paintEvent(event);
    }

private:
    struct Shown {
        const QWidget* control = nullptr;
        QRect place;
        qint64 picture = 0;
        bool operator==(const Shown&) const = default;
    };
    struct Whole {
        qint64 face = 0;
        std::array<Shown, 4> parts{};
        bool operator==(const Whole&) const = default;
    };

    bool paintWhole(const QRegion& region)
    {
        const QPixmap* face = keptPicture();
        if (face == nullptr || m_parts.size() > std::tuple_size_v<decltype(Whole::parts)>)
            return false;
        Whole whole{face->cacheKey(), {}};
        std::array<const QPixmap*, std::tuple_size_v<decltype(Whole::parts)>> pictures{};
        std::size_t shown = 0;
        // In the order Qt paints them, the last child on top.
        for (const QObject* child : children()) {
            for (const auto& [control, part] : m_parts) {
                if (control != child || control->isHidden())
                    continue;
                const QPixmap* picture = part->currentPicture();
                if (picture == nullptr || !control->updatesEnabled() || control->isWindow())
                    return false;
                whole.parts[shown] = {control, control->geometry(), picture->cacheKey()};
                pictures[shown] = picture;
                ++shown;
            }
        }
        if (m_whole.isNull() || !(whole == m_wholeLook)) {
            QPixmap picture(face->size());
            picture.setDevicePixelRatio(face->devicePixelRatio());
            QPainter painter(&picture);
            painter.drawPixmap(0, 0, *face);
            for (std::size_t i = 0; i < shown; ++i)
                painter.drawPixmap(whole.parts[i].place.topLeft(), *pictures[i]);
            painter.end();
            m_whole = picture;
            m_wholeLook = whole;
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_whole);
        for (std::size_t i = 0; i < shown; ++i) {
            if (!region.intersects(whole.parts[i].place))
                continue;
            for (const auto& [control, part] : m_parts)
                if (control == whole.parts[i].control)
                    part->coverNextPaint();
        }
        return true;
    }

    std::vector<std::pair<QWidget*, PanelPart*>> m_parts;
    Whole m_wholeLook;
    QPixmap m_whole;
};

class PanelLabel final : public LookKept<QLabel>, public PanelPart {
public:
    using LookKept::LookKept;

    const QPixmap* currentPicture() const override { return keptPicture(); }

protected:
    Detail lookDetail() const override
    {
        const QMargins m = contentsMargins();
        return Detail{{int(alignment()), int(textFormat()), wordWrap(), indent(), margin(), m.left(), m.top(),
                       m.right(), m.bottom()},
                      text()};
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (!taking() && takeCovered())
            return;
        LookKept::paintEvent(event);
    }
};

// The number box's sunken panel: the style strokes its rounded edge with antialiasing at every
// paint, and that is most of what the box costs a pause (near a fifth of its processor time),
// while the number inside is the part that changes. So the box's style is the application's own
// but for that panel, which is painted once for each look into a picture that starts as what
// lies under the box, the panel's flat face, and copied from then on.
class NumberBoxStyle final : public QProxyStyle {
public:
    NumberBoxStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (element != PE_PanelLineEdit || frame == nullptr || widget == nullptr || widget->parentWidget() == nullptr ||
            !painter->transform().isIdentity() || painter->device() == nullptr) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QWidget* panel = widget->parentWidget();
        const Look look{frame->state,
                        frame->features,
                        frame->rect,
                        frame->lineWidth,
                        frame->midLineWidth,
                        frame->direction,
                        frame->palette.cacheKey(),
                        frame->palette.currentColorGroup(),
                        panel->palette().color(panel->backgroundRole()).rgba(),
                        painter->device()->devicePixelRatio()};
        if (m_picture.isNull() || !(look == m_look)) {
            const QRect& r = frame->rect;
            QPixmap picture(r.size() * look.ratio);
            picture.setDevicePixelRatio(look.ratio);
            picture.fill(QColor::fromRgba(look.under));
            QPainter onPicture(&picture);
            onPicture.translate(-r.topLeft());
            QProxyStyle::drawPrimitive(element, option, &onPicture, widget);
            onPicture.end();
            m_picture = picture;
            m_look = look;
        }
        painter->drawPixmap(frame->rect.topLeft(), m_picture);
    }

private:
    struct Look {
        State state;
        QStyleOptionFrame::FrameFeatures features;
        QRect rect;
        int lineWidth = 0;
        int midLineWidth = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0;
        QPalette::ColorGroup group = QPalette::Active;
        QRgb under = 0;
        qreal ratio = 1;
        bool operator==(const Look&) const = default;
    };
    mutable Look m_look;
    mutable QPixmap m_picture;
};

// The number box: a pause sets a new number and paints it, and QLineEdit lays the text out and
// shapes it twice for that, once when it is set and once more at the paint only to measure the
// ink's height, then draws it through the text layout (the paint alone an eighth of a pause's
// processor time). The number's few characters never change their shapes or widths: the font's
// glyph and advance for each are taken once, from one layout of every pair of them, and the box
// paints the number from those, at the place QLineEdit gives its text, in glyphs drawn as its
// layout draws them. Whatever that table does not cover (another character, a font that kerns a pair or
// draws one as two glyphs, a selection, editing, text too wide for the box, a screen that scales
// its pixels, where the two ways were never compared) is left to QLineEdit.
class NumberBox final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QString current = text();
        if (!isReadOnly() || hasSelectedText() || echoMode() != QLineEdit::Normal || !inputMask().isEmpty() ||
            !placeholderText().isEmpty() || layoutDirection() != Qt::LeftToRight ||
            alignment() != (Qt::AlignRight | Qt::AlignVCenter) || !actions().isEmpty() || devicePixelRatio() != 1 ||
            !glyphsFor(font())) {
            QLineEdit::paintEvent(event);
            return;
        }
        m_indexes.clear();
        m_positions.clear();
        qreal x = 0;
        for (const QChar ch : current) {
            const int slot = slotOf(ch);
            if (slot < 0) {
                QLineEdit::paintEvent(event);
                return;
            }
            if (!ch.isSpace()) { // a space has no ink
                m_indexes.push_back(m_glyphs.index[slot]);
                m_positions.push_back(QPointF(x, m_glyphs.baseline));
            }
            x += m_glyphs.advance[slot];
        }
        QPainter painter(this);
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
        // The text's place, as QLineEdit works it out for one line aligned right and centred.
        const QRect r =
            style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
        const int lineHeight = m_glyphs.lineHeight;
        const QRect lineRect(r.x() + kHorizontalMargin, r.y() + (r.height() - lineHeight + 1) / 2,
                             r.width() - 2 * kHorizontalMargin, lineHeight);
        const int widthUsed = qRound(x) + 1;
        if (widthUsed > lineRect.width()) { // scrolled, which QLineEdit does its own way
            painter.end();
            QLineEdit::paintEvent(event);
            return;
        }
        painter.setClipRect(r);
        if (m_indexes.isEmpty())
            return;
        const int scroll = widthUsed - lineRect.width() + 1;
        const QPoint topLeft = lineRect.topLeft() - QPoint(scroll, m_glyphs.ascentShift);
        painter.setPen(palette().text().color());
        QGlyphRun run;
        run.setRawFont(m_glyphs.font);
        run.setGlyphIndexes(m_indexes);
        run.setPositions(m_positions);
        painter.drawGlyphRun(QPointF(topLeft), run);
    }

private:
    // The characters a pattern's number is written with.
    static inline const QString kAlphabet = QStringLiteral(" -0123456789");
    static int slotOf(QChar ch)
    {
        if (ch >= u'0' && ch <= u'9')
            return 2 + (ch.unicode() - u'0');
        return ch == u' ' ? 0 : ch == u'-' ? 1 : -1;
    }
    // Between the text's line and the box's contents on either side, as in QLineEdit.
    static constexpr int kHorizontalMargin = 2;

    struct Glyphs {
        bool taken = false; // for forFont
        QFont forFont;
        bool usable = false;
        QRawFont font;
        std::array<quint32, 12> index{};
        std::array<qreal, 12> advance{};
        qreal baseline = 0;  // below the line's top
        int ascentShift = 0; // the layout's ascent rounded, less the metrics' one
        int lineHeight = 0;
    };

    // Lays out every ordered pair of the characters once for a font and keeps each one's glyph
    // and advance, if each character is always the same one glyph with the same advance whatever
    // stands beside it, and no text of them has ink taller than the font's line.
    bool glyphsFor(const QFont& font)
    {
        if (m_glyphs.taken && m_glyphs.forFont == font)
            return m_glyphs.usable;
        m_glyphs = Glyphs{};
        m_glyphs.taken = true;
        m_glyphs.forFont = font;
        QString pairs;
        for (const QChar a : kAlphabet)
            for (const QChar b : kAlphabet)
                pairs.append(a).append(b);
        // Set up as QLineEdit sets up its own layout.
        QTextLayout layout(pairs, font);
        QTextOption option = layout.textOption();
        option.setTextDirection(Qt::LeftToRight);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1)
            return false;
        const QList<quint32> indexes = runs[0].glyphIndexes();
        const QList<QPointF> positions = runs[0].positions();
        if (indexes.size() != pairs.size() || positions.size() != pairs.size())
            return false;
        std::array<bool, 12> seen{};
        qreal width = 0;
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const int slot = slotOf(pairs[i]);
            const qreal next = i + 1 < pairs.size() ? positions[i + 1].x() : line.naturalTextWidth();
            const qreal advance = next - positions[i].x();
            if (!seen[slot]) {
                seen[slot] = true;
                m_glyphs.index[slot] = indexes[i];
                m_glyphs.advance[slot] = advance;
            } else if (m_glyphs.index[slot] != indexes[i] || m_glyphs.advance[slot] != advance) {
                return false;
            }
            if (positions[i].y() != positions[0].y())
                return false;
            width += advance;
        }
        const QFontMetrics metrics(font);
        if (width != line.naturalTextWidth() || metrics.boundingRect(pairs).height() > metrics.height())
            return false;
        m_glyphs.font = runs[0].rawFont();
        m_glyphs.baseline = positions[0].y();
        m_glyphs.ascentShift = qRound(line.ascent()) - metrics.ascent();
        m_glyphs.lineHeight = metrics.height();
        m_glyphs.usable = true;
        return true;
    }

    Glyphs m_glyphs;
    QList<quint32> m_indexes;
    QList<QPointF> m_positions;
};

// Run: the style's own edge and corners round a plainly red face; the style marks the focus on
// that edge, as on every other button. Styles shade a button's face with a gradient of its color,
// which turns red into pink; so the face inside the edge is filled here, and the text, laid out
// once, drawn on it. A paint costs about as much as one of Next's.
class RunButton final : public PushButton {
public:
    using PushButton::PushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_PushButtonBevel, option);
        // Inside the outline and the inner light line that the styles draw round a face.
        const QColor face = palette().color(QPalette::Button);
        painter.fillRect(rect().adjusted(2, 2, -2, -2), isDown() ? face.darker(110) : face);
        if (m_label.text() != text() || m_labelFont != font()) {
            m_label.setText(text());
            m_label.setTextFormat(Qt::PlainText);
            m_label.prepare(QTransform(), font());
            m_labelFont = font();
        }
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        const QSizeF size = m_label.size();
        painter.drawStaticText(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), m_label);
    }

private:
    QStaticText m_label;
    QFont m_labelFont;
};

// The ink of an 18-point Gothic line sits high in a line taller than the heading's label, so the
// label centres the ink rather than the line.
void centreInkVertically(QLabel* label)
{
    const QFontMetricsF metrics(label->font());
    const QRectF ink = metrics.tightBoundingRect(label->text());
    const qreal height = label->height();
    const qreal inkTop = (height - metrics.height()) / 2 + metrics.ascent() + ink.top();
    const int shift = qRound((height - ink.height()) / 2 - inkTop);
    label->setContentsMargins(0, shift, 0, -shift);
}

// The canvas is a stop in the tab order but draws no focus of its own: its picture shows only
// what was drawn. A widget repaints itself whole when the focus comes or goes, and the focus
// leaves the canvas for Next and comes back at every pattern, so those events end here.
class NoFocusRepaint final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
    }
};

} // namespace

Form1::Form1(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QPixmap(itanarabe_xpm)));
    buildControls();
    buildMenus();
    connectEvents();

    // The stored size is the client area below the menu bar, so every control fits at its
    // designed place. The window opens just large enough for it and may be made larger, its
    // controls keeping their places, but never smaller than that. The limit is set before the
    // window exists on the screen and the layout sets none of its own later: a platform that
    // cannot enforce limits (offscreen) warns only when they change on a window it shows.
    centralWidget()->setFixedSize(twipsToPixels(9945), twipsToPixels(6750));
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // Asked for explicitly: left to itself, Qt would open it no wider than two thirds of a small
    // screen, cutting off the Run button.
    resize(sizeHint());
    setMinimumSize(size());
    move(twipsToPixels(1995), twipsToPixels(1905));
}

Form1::~Form1() = default;

void Form1::attach(Program& program)
{
    m_program = &program;
}

void Form1::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    // Every control but the heading shows its text in the one UI face, set on the window so that
    // the menu bar and every control inherit it; the menu's drop-down is a window of its own.
    setFont(uiFont());

    // The form's own text color. No control shows text in it; the ones that inherit it get
    // their own colors back below so that they stay readable.
    setColor(this, QPalette::WindowText, QColor(255, 255, 255));

    m_Label1 = new QLabel(QStringLiteral("板　並　べ"), client);
    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_Label1->setGeometry(twipsRect(240, 0, 2775, 375));
    m_Label1->setAlignment(Qt::AlignCenter);
    m_Label1->setAutoFillBackground(true);
    setColor(m_Label1, QPalette::Window, QColor(255, 255, 128));
    setColor(m_Label1, QPalette::WindowText, QColor(255, 0, 0));
    QFont heading;
    // The Windows face first; the others are the Gothic faces a Linux desktop has, so the heading
    // renders in one face whichever of them is installed.
    heading.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                         QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic"),
                         QStringLiteral("TakaoGothic")});
    heading.setPointSize(18);
    heading.setBold(true);
    m_Label1->setFont(heading);
    centreInkVertically(m_Label1);

    // The rest in their tab order; Qt chains the focus in the order widgets are made, and the
    // chain is set below as well. Labels and the panel take no focus, so Tab goes from the canvas
    // to Run, then to Next, Abort and the number box while they show.
    m_Picture1 = new Canvas(client);
    m_Picture1->setObjectName(QStringLiteral("Picture1"));
    m_Picture1->setGeometry(twipsRect(360, 720, 9000, 5535));
    m_Picture1->setFocusPolicy(Qt::TabFocus);
    m_Picture1->installEventFilter(new NoFocusRepaint(m_Picture1));

    // Reached by Tab, not by a click: clicking Run starts the search and leaves the focus where
    // it was, so Run looks the same while the search runs as before and at every pause.
    m_Command1 = new RunButton(QStringLiteral("実行"), client);
    m_Command1->setObjectName(QStringLiteral("Command1"));
    m_Command1->setGeometry(twipsRect(8520, 120, 1095, 375));
    m_Command1->setFocusPolicy(Qt::TabFocus);
    setColor(m_Command1, QPalette::Button, QColor(255, 0, 0));

    auto* frame1 = new PanelFrame(client);
    m_Frame1 = frame1;
    m_Frame1->setObjectName(QStringLiteral("Frame1"));
    m_Frame1->setGeometry(twipsRect(3480, 0, 4695, 615));
    m_Frame1->setFrameShape(QFrame::Box);
    m_Frame1->setAutoFillBackground(true);
    setColor(m_Frame1, QPalette::Window, QColor(255, 192, 128));
    setColor(m_Frame1, QPalette::WindowText, QColor(0, 0, 0));
    m_Frame1->hide();

    auto* command2 = new PanelButton(QStringLiteral("次へ"), m_Frame1);
    m_Command2 = command2;
    m_Command2->setObjectName(QStringLiteral("Command2"));
    m_Command2->setGeometry(twipsRect(3000, 120, 615, 375));

    auto* command3 = new PanelButton(QStringLiteral("中止"), m_Frame1);
    m_Command3 = command3;
    m_Command3->setObjectName(QStringLiteral("Command3"));
    m_Command3->setGeometry(twipsRect(3960, 120, 615, 375));

    m_Text1 = new NumberBox(m_Frame1);
    m_Text1->setObjectName(QStringLiteral("Text1"));
    m_Text1->setGeometry(twipsRect(1440, 240, 975, 270));
    m_Text1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_Text1->setReadOnly(true); // only the pause writes the number
    auto* numberBoxStyle = new NumberBoxStyle;
    numberBoxStyle->setParent(this); // outlives the box
    m_Text1->setStyle(numberBoxStyle);
    setColor(m_Text1, QPalette::Base, QColor(192, 255, 192));
    setColor(m_Text1, QPalette::Text, QColor(255, 0, 0));

    // No background of its own: the panel's color shows through.
    auto* label2 = new PanelLabel(QStringLiteral("パターン番号"), m_Frame1);
    m_Label2 = label2;
    m_Label2->setObjectName(QStringLiteral("Label2"));
    m_Label2->setGeometry(twipsRect(120, 240, 1095, 255));
    m_Label2->setAlignment(Qt::AlignCenter);
    m_Label2->setAutoFillBackground(false);
    frame1->takeLook();
    label2->takeLook();
    frame1->addPart(m_Command2, command2);
    frame1->addPart(m_Command3, command3);
    frame1->addPart(m_Label2, label2);

    QWidget* const tabOrder[] = {m_Label1, m_Picture1, m_Command1, m_Frame1, m_Command2, m_Command3, m_Text1, m_Label2};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // Where the order puts the focus when the window opens: the canvas, the first stop.
    m_Picture1->setFocus(Qt::OtherFocusReason);
}

void Form1::buildMenus()
{
    QMenuBar* bar = menuBar();
    // The bar keeps the desktop's text color rather than the form's white.
    setColor(bar, QPalette::WindowText, QApplication::palette(bar).color(QPalette::WindowText));
    setColor(bar, QPalette::ButtonText, QApplication::palette(bar).color(QPalette::ButtonText));

    m_m1 = bar->addMenu(QStringLiteral("板サイズ"));
    m_m1->setObjectName(QStringLiteral("m1"));
    m_m1->setFont(uiFont());
    m_m11 = m_m1->addAction(QStringLiteral("２０"));
    m_m12 = m_m1->addAction(QStringLiteral("30"));
    m_m13 = m_m1->addAction(QStringLiteral("40"));
    m_m14 = m_m1->addAction(QStringLiteral("50"));
    m_m11->setObjectName(QStringLiteral("m11"));
    m_m12->setObjectName(QStringLiteral("m12"));
    m_m13->setObjectName(QStringLiteral("m13"));
    m_m14->setObjectName(QStringLiteral("m14"));

    // Quit is a command on the bar itself, with no menu under it.
    m_m2 = bar->addAction(QStringLiteral("終了"));
    m_m2->setObjectName(QStringLiteral("m2"));
}

// Every event of the window reaches the program here, and only here: whatever the handler throws
// ends in the program's own handler wrapper, never in Qt's frames, where it would end the process
// with no message.
template <typename Handler>
void Form1::forward(Handler handler)
{
    if (m_program != nullptr)
        m_program->handle([&] { handler(*m_program); });
}

void Form1::connectEvents()
{
    connect(m_Command1, &QPushButton::clicked, this, [this] { forward(Form1Events::command1Click); });
    connect(m_Command2, &QPushButton::clicked, this, [this] { forward(Form1Events::command2Click); });
    connect(m_Command3, &QPushButton::clicked, this, [this] { forward(Form1Events::command3Click); });
    connect(m_m11, &QAction::triggered, this, [this] { forward(Form1Events::m11Click); });
    connect(m_m12, &QAction::triggered, this, [this] { forward(Form1Events::m12Click); });
    connect(m_m13, &QAction::triggered, this, [this] { forward(Form1Events::m13Click); });
    connect(m_m14, &QAction::triggered, this, [this] { forward(Form1Events::m14Click); });
    connect(m_m2, &QAction::triggered, this, [this] { forward(Form1Events::m2Click); });
}

void Form1::closeEvent(QCloseEvent* event)
{
    forward(Form1Events::closeRequested);
    event->accept();
}

int runForm(Form1& form, Program& program)
{
    // The program ends only in its own ways, each of which sets the exit status; the last window
    // closing (the failure box at start-up, say) must not end it with another.
    QApplication::setQuitOnLastWindowClosed(false);
    form.attach(program);
    Form1Events::load(program);
    if (program.ended())
        return program.exitStatus();
    form.show();
    QApplication::exec();
    return program.exitStatus();
}
