#pragma once

namespace softdesk {

class VoIPState;

// The checks every dial and transfer control of a list row applies, read
// from the engine's state alone so that each control agrees with the others.
namespace tile_call_rules {

// Below the engine's limit of live calls.
bool canDial(const VoIPState& state);
// A blind transfer hands over a call that is talking: the active call is in
// progress and nothing rings or is being dialled (a REFER on a call that is
// still connecting fails, and one sent while another call rings hands over
// the wrong party).
bool canTransfer(const VoIPState& state);

}  // namespace tile_call_rules
}  // namespace softdesk
