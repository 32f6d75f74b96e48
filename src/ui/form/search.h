#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace softdesk {

// A pill-shaped search field 260 wide in a row 56 high; at most 50
// characters; every change calls the action with the text.
class Search : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 50;

    explicit Search(std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    QString text() const { return _field->text(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    QLineEdit* _field;
};

}  // namespace softdesk
