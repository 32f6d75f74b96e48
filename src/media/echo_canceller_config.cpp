// The echo canceller's settings as our sessions give them.
//
// webrtcdsp (gst-plugins-bad 1.22) passes its extended-filter,
// experimental-agc and delay-agnostic settings to webrtc-audio-processing in a
// webrtc::Config, which finds an option by the address of a static variable
// inside an inline template. The plugin is built with hidden symbols, so
// those addresses are its own copies: the library never finds the options and
// keeps its defaults. One of them turns the "experimental" gain manager on
// (AgcManagerDirect), which the plugin asks to be off: it steers an analog
// microphone level that nothing applies, and its voice detector costs a fifth
// of the echo canceller's CPU.
//
// This definition, exported from the executable, takes the plugin's call and
// creates the processor with the settings our sessions ask the plugin for
// (all three off, the plugin's defaults): the digital gain control the plugin
// configures then runs alone, as it is documented to.

#include "media/echo_canceller_config.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <atomic>

namespace {

std::atomic<int> echoProcessorsCreated{0};

}  // namespace

namespace webrtc {

__attribute__((visibility("default"))) AudioProcessing* AudioProcessing::Create(const Config&) {
    Config config;
    config.Set<ExtendedFilter>(new ExtendedFilter(false));
    config.Set<DelayAgnostic>(new DelayAgnostic(false));
    config.Set<ExperimentalAgc>(new ExperimentalAgc(false));
    ++echoProcessorsCreated;
    // The library's own overload (not interposed) does the work.
    return Create(config, nullptr);
}

}  // namespace webrtc

namespace softdesk::media {

int echoProcessorsCreatedForTest() { return echoProcessorsCreated.load(); }

}  // namespace softdesk::media
