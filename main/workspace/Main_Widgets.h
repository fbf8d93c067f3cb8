// Small widgets of the main window: the current-overload lamp, the running indicator and
// the tool-bar icons, all drawn in code.
#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;
class QTimer;

// A status bar of sunken panels with fixed widths from the left, the last one taking the
// rest of the bar. Panels that do not fit are cut off at the right edge, never squeezed.
class Panel_Bar : public QWidget {
    Q_OBJECT
public:
    Panel_Bar(const QList<int>& widths, QWidget* parent = nullptr);
    void set_text(int index, const QString& text);
    QString text(int index) const;
    int count() const { return static_cast<int>(panels_.size()); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place_panels();

    QList<int> widths_;
    QList<QLabel*> panels_;
};

// A round lamp: dark when off, bright red when lit.
class Led_Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Led_Lamp(QWidget* parent = nullptr);
    void set_lit(bool lit);
    bool lit() const { return lit_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool lit_ = false;
};

// The running indicator at the right of the tool bar: a small voltammogram traced by a moving
// point while it plays; still and grey while stopped.
class Run_Animation : public QWidget {
    Q_OBJECT
public:
    explicit Run_Animation(QWidget* parent = nullptr);
    void Play();
    void Stop();
    bool playing() const { return playing_; }
    int frame() const { return frame_; }
    QSize sizeHint() const override;

    static constexpr int Frame_Count = 48;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void next_frame();

    QTimer* timer_ = nullptr;
    bool playing_ = false;
    int frame_ = 0;
};

// The tool-bar pictures.
enum class Tool_Icon { New, Open, Save, Print, Grid, Tile_H, Tile_V, Cascade, Parameters };
QIcon Make_Tool_Icon(Tool_Icon kind);
// The program's icon: a small voltammogram.
QIcon Make_App_Icon();
