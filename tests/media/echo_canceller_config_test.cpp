// webrtcdsp's echo canceller gets the settings our sessions ask for: the
// plugin's creation call reaches our definition, and the processor it gets
// runs without the experimental gain manager the library would otherwise
// switch on.

#include "media/echo_canceller_config.h"
#include "media/gst_support.h"

#include <QTest>

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <cmath>
#include <memory>

namespace {

// The analog microphone level the gain control recommends after 3 s of a
// quiet tone. Only the experimental gain manager moves it; the digital gain
// control alone leaves it at 0.
int recommendedLevelAfterQuietSpeech(webrtc::AudioProcessing* apm) {
    apm->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
    apm->gain_control()->Enable(true);
    webrtc::AudioFrame frame;
    frame.num_channels_ = 1;
    frame.sample_rate_hz_ = 48000;
    frame.samples_per_channel_ = 480;
    for (int i = 0; i < 300; ++i) {
        for (size_t k = 0; k < frame.samples_per_channel_; ++k)
            frame.data_[k] = int16_t(300 * std::sin(0.1 * double(k)));
        apm->ProcessStream(&frame);
    }
    return apm->gain_control()->stream_analog_level();
}

}  // namespace

class EchoCancellerConfigTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { softdesk::media::ensureGstInitialized(); }

    void theGainManagerStaysOff() {
        // The library's own defaults, as the plugin's settings used to end up.
        webrtc::Config defaults;
        std::unique_ptr<webrtc::AudioProcessing> library(webrtc::AudioProcessing::Create(defaults, nullptr));
        QVERIFY(recommendedLevelAfterQuietSpeech(library.get()) > 0);

        // What webrtcdsp calls: ours, whatever the Config it passes.
        std::unique_ptr<webrtc::AudioProcessing> ours(webrtc::AudioProcessing::Create(defaults));
        QCOMPARE(recommendedLevelAfterQuietSpeech(ours.get()), 0);
    }

    void webrtcdspCreatesThroughUs() {
        const int before = softdesk::media::echoProcessorsCreatedForTest();
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(
            "audiotestsrc num-buffers=20 samplesperbuffer=960 ! "
            "audio/x-raw,format=S16LE,rate=48000,channels=1 ! webrtcdsp probe=far ! fakesink "
            "audiotestsrc num-buffers=20 samplesperbuffer=960 wave=silence ! "
            "audio/x-raw,format=S16LE,rate=48000,channels=1 ! webrtcechoprobe name=far ! fakesink",
            &error);
        QVERIFY2(pipeline, error ? error->message : "no pipeline");
        QCOMPARE(gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE, true);
        softdesk::media::GstRef<GstBus> bus(gst_element_get_bus(pipeline));
        GstMessage* done = gst_bus_timed_pop_filtered(bus.get(), 10 * GST_SECOND,
                                                      GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        QVERIFY(done);
        QCOMPARE(GST_MESSAGE_TYPE(done), GST_MESSAGE_EOS);
        gst_message_unref(done);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        QCOMPARE(softdesk::media::echoProcessorsCreatedForTest(), before + 1);
    }
};

QTEST_GUILESS_MAIN(EchoCancellerConfigTest)
#include "echo_canceller_config_test.moc"
