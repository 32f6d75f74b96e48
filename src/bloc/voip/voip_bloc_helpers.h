#pragma once

// The helpers voip_bloc.cpp and voip_bloc_calls.cpp share, defined once so
// that a unity batch holding both files compiles.

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

namespace softdesk::voip_bloc_helpers {

inline qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
inline QString trVoip(const char* text) { return QCoreApplication::translate("VoIPBloc", text); }

}  // namespace softdesk::voip_bloc_helpers
