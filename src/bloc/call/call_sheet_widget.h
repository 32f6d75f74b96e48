#pragma once

#include <QString>

class QHBoxLayout;
class QWidget;

namespace softdesk {

// What the call screen's sheets share: a white body sized to a part of the
// window, and the header row with the title and the small dial-pad button.
namespace call_sheets {

QWidget* sheetBody(QWidget* context, double windowShare);
QHBoxLayout* header(QWidget* body, const QString& title, QWidget* opener);

}  // namespace call_sheets
}  // namespace softdesk
