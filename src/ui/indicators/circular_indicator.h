#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace softdesk {

// A spinning arc: the progress indicator of the kit.
class CircularIndicator : public QWidget {
    Q_OBJECT
public:
    explicit CircularIndicator(QColor color = QColor::fromRgba(0xFF4BAE50), double strokeWidth = 4,
                               QWidget* parent = nullptr);

    QColor color() const { return _color; }
    double strokeWidth() const { return _stroke; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor _color;
    double _stroke;
    int _angle = 0;
    QTimer _tick;
};

// A centred green indicator, stroke 4: shown while a list or panel loads.
class LoadingView : public QWidget {
    Q_OBJECT
public:
    explicit LoadingView(QWidget* parent = nullptr);
    CircularIndicator* indicator() const { return _indicator; }

private:
    CircularIndicator* _indicator;
};

}  // namespace softdesk
