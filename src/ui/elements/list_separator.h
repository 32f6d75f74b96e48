#pragma once

#include <QWidget>

class QFrame;

namespace softdesk {

// A thin light-grey line between list rows, indented like the row titles.
class ListSeparator : public QWidget {
    Q_OBJECT
public:
    explicit ListSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A full-width 1 px light-grey line between the sections of a page.
QFrame* SectionDivider(QWidget* parent = nullptr);

// The placeholder avatar of the header's profile menu.
QWidget* DummyIcon(QWidget* parent = nullptr);

}  // namespace softdesk
