#pragma once

#include <QWidget>

namespace softdesk {

// A thin light-grey line between list rows, indented like the row titles.
class ListSeparator : public QWidget {
    Q_OBJECT
public:
    explicit ListSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The placeholder avatar of the header's profile menu.
QWidget* DummyIcon(QWidget* parent = nullptr);

}  // namespace softdesk
