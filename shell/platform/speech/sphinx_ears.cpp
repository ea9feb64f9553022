// The app's ears: GStreamer brings the microphone's sound, as 16 kHz mono samples, to
// an appsink, whose streaming thread hands them to the decoders' own thread. PocketSphinx
// decodes every utterance twice over, side by side: against the grammar of what the page
// understands (exact for commands, and silent on anything else) and with the general
// English model (for free text, and for the words shown while they are said); a loop of
// plain phones beside them measures how well the grammar's words fit the sound. The
// grammar decides where they fit; elsewhere the general model breaks the tie.
// Everything done with the decoders (samples, finishing an utterance, compiling a
// grammar) is done on their thread, in order, so the main loop never waits on them:
// finishing 20 s of speech takes seconds.
#include "platform/hearing.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <pocketsphinx.h>

#include <atomic>
#include <future>
#include <utility>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane::platform {

namespace {

constexpr const char* kModelFolder = "/usr/share/pocketsphinx/model/en-us";
constexpr const char* kSamples = "audio/x-raw,format=S16LE,rate=16000,channels=1,layout=interleaved";
constexpr int kRate = 16000;
constexpr int kPartialEvery = kRate / 4;  // samples between two looks at the words so far
// Of the quiet before speech, the part kept with a thing said for the page: PocketSphinx
// takes speech to begin a little after its first sound.
constexpr std::size_t kLeadIn = kRate / 2;
// Sound that never falls silent (a radio, a fan taken for speech) is cut into utterances
// of this many samples, so one never holds more than this in the decoders.
constexpr std::size_t kLongestUtterance = 30 * kRate;

constexpr const char* kNoModel =
    "Tolvane can't turn speech into text here: its English speech model is missing (the package pocketsphinx-en-us).";
constexpr const char* kBrokenModel = "Tolvane couldn't load its English speech model.";
constexpr const char* kNoMicrophone = "Tolvane can't hear you: this computer has no microphone it can use.";
constexpr const char* kLostMicrophone = "Tolvane stopped hearing you: the microphone stopped working.";

std::string model_folder() {
  const char* other = std::getenv("TOLVANE_SPEECH_MODEL");
  return other && *other ? other : kModelFolder;
}

struct ModelFiles {
  std::string acoustic, dictionary, language;
};

ModelFiles model_files(const std::string& folder) {
  return {folder + "/en-us", folder + "/cmudict-en-us.dict", folder + "/en-us.lm.bin"};
}

bool model_present(const ModelFiles& files) {
  return g_file_test((files.acoustic + "/mdef").c_str(), G_FILE_TEST_IS_REGULAR) &&
         g_file_test(files.dictionary.c_str(), G_FILE_TEST_IS_REGULAR) &&
         g_file_test(files.language.c_str(), G_FILE_TEST_IS_REGULAR);
}

// What a decoder searches for: words by the general model, the page's commands (its
// grammar comes later), or any run of sounds (a loop of the plain phones, free to go
// from any to any: the best score any words could reach on the same sound).
enum class Search { general, commands, sounds };

// The options beside the model's files. The commands' and the sounds' decoders score
// every senone of every frame, so that their scores, taken against the frame's best
// senone, can be compared with each other.
std::vector<std::string> search_options(const ModelFiles& files, Search search) {
  switch (search) {
    case Search::general: return {"-lm", files.language};
    case Search::commands: return {"-compallsen", "yes"};
    case Search::sounds: return {"-compallsen", "yes", "-allphone_ci", "yes"};
  }
  return {};
}

ps_decoder_t* new_decoder(const ModelFiles& files, Search search) {
  std::vector<std::string> options = {"-hmm", files.acoustic, "-dict", files.dictionary, "-logfn", "/dev/null"};
  for (std::string& option : search_options(files, search)) options.push_back(std::move(option));
  std::vector<char*> argv;
  for (std::string& option : options) argv.push_back(option.data());
  cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(argv.size()), argv.data(), TRUE);
  if (!config) return nullptr;
  ps_decoder_t* decoder = ps_init(config);
  cmd_ln_free_r(config);
  if (decoder && search == Search::sounds &&
      (ps_set_allphone(decoder, "sounds", nullptr) < 0 || ps_set_search(decoder, "sounds") < 0)) {
    ps_free(std::exchange(decoder, nullptr));
  }
  return decoder;
}

// The acoustic score of a decoder's best path through the utterance (the log-likelihood
// of its sounds alone, language weights left out), and the frames it spans.
struct PathSound {
  long score = 0;
  int frames = 0;
};

PathSound path_sound(ps_decoder_t* decoder) {
  PathSound path;
  for (ps_seg_t* seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
    int32 acoustic = 0, language = 0, backoff = 0;
    int first = 0, last = 0;
    ps_seg_prob(seg, &acoustic, &language, &backoff);
    ps_seg_frames(seg, &first, &last);
    path.score += acoustic;
    path.frames += last - first + 1;
  }
  return path;
}

// How much worse, per frame, the command's sounds fit the utterance than the best run of
// any sounds does: a likelihood ratio, near 0 when the command is what was said.
double command_misfit(ps_decoder_t* commands, ps_decoder_t* sounds) {
  const PathSound command = path_sound(commands), best = path_sound(sounds);
  if (command.frames <= 0) return std::numeric_limits<double>::infinity();
  return double(best.score - command.score) / command.frames;
}

// Misfits measured on synthetic speech (flite's, espeak-ng's and festival's voices, 294
// utterances): commands the grammar heard right, mostly -15 to 8 and at most 17; free
// speech forced onto the nearest command, 15.6 to 74, most above 25. Below this the
// grammar decides; above it the general model's words break the tie.
constexpr double kFits = 12;

bool command_fits(double misfit) { return misfit < kFits; }

// The three decoders, loaded once and kept: loading takes seconds.
struct Models {
  ps_decoder_t* general = nullptr;
  ps_decoder_t* commands = nullptr;
  ps_decoder_t* sounds = nullptr;  // the yardstick for the commands' fit
  std::string grammar;   // the JSGF last asked for
  std::string search;    // the commands' decoder's search for it, "" for none
  unsigned version = 0;  // each grammar gets a search of a new name

  ~Models() {
    if (general) ps_free(general);
    if (commands) ps_free(commands);
    if (sounds) ps_free(sounds);
  }

  // Decoders' thread. The search of the grammar before goes on every path, so none
  // is left behind (each holds megabytes).
  bool use_grammar(const std::string& jsgf) {
    if (jsgf == grammar) return !search.empty();
    grammar = jsgf;
    if (!search.empty()) ps_unset_search(commands, std::exchange(search, "").c_str());
    if (jsgf.empty()) return false;
    const std::string name = "said" + std::to_string(++version);
    if (ps_set_jsgf_string(commands, name.c_str(), jsgf.c_str()) < 0) return false;
    if (ps_set_search(commands, name.c_str()) < 0) {
      ps_unset_search(commands, name.c_str());
      return false;
    }
    search = name;
    return true;
  }

  // The names of the grammars' searches the commands' decoder holds, for tests (not the
  // decoder's own, "_default_pl").
  std::vector<std::string> searches() const {
    std::vector<std::string> names;
    for (ps_search_iter_t* it = ps_search_iter(commands); it; it = ps_search_iter_next(it)) {
      const std::string name = ps_search_iter_val(it);
      if (!name.starts_with('_')) names.push_back(name);
    }
    return names;
  }
};

// Runs `work` on the main loop, after whatever it already has waiting.
void on_main(std::function<void()> work) {
  GSource* idle = g_idle_source_new();
  g_source_set_priority(idle, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      idle,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(idle, nullptr);
  g_source_unref(idle);
}

// Runs `work` on the decoders' thread, after whatever it already has waiting.
void on_decoders(std::function<void()> work) {
  static GThreadPool* const pool = g_thread_pool_new(
      [](gpointer data, gpointer) {
        const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
        (*work)();
      },
      nullptr, 1, FALSE, nullptr);
  g_thread_pool_push(pool, new std::function<void()>(std::move(work)), nullptr);
}

// One listening: a pipeline and the state of the utterance being heard.
struct Listening : std::enable_shared_from_this<Listening> {
  HearingEvents events;
  bool continuous = false;
  bool grammar = false;
  std::map<std::string, std::vector<std::string>> slots;  // the grammar's, for the general model's say on them
  std::shared_ptr<Models> models;
  GstElement* pipeline = nullptr;
  guint bus_watch = 0;
  // A recording's listening stopped before the recording ended, with nothing said from
  // it: called on the main thread, so the recording is said again to the next listening.
  std::function<void()> unheard;
  // Decoders' thread only:
  bool said_any = false;
  bool stream_over = false;
  bool speaking = false;
  std::size_t spoken = 0;  // samples of speech in the utterance
  std::string partial;
  int since_partial = 0;
  bool finished = false;  // no more is decoded
  bool keep_sound = false;  // each thing said is reported with its sound
  std::vector<int16> sound;  // the utterance's, while it is kept
  // Main thread only:
  bool halted = false;
  bool ending = false;
  bool over = false;  // `ended` was sent, or it was dropped without a word

  ~Listening() {
    if (pipeline) gst_object_unref(pipeline);
  }

  // Decoders' thread, from here to finish_utterance.
  void start_utterance() {
    if (grammar) {
      ps_start_utt(models->commands);
      ps_start_utt(models->sounds);
    }
    ps_start_utt(models->general);
    speaking = false;
    spoken = 0;
    partial.clear();
    since_partial = 0;
    sound.clear();
  }

  // Ends the utterance and gives what was said: the grammar's words when its sounds fit
  // what was said nearly as well as any sounds could, or when the general model heard
  // nearly the same, with the general model's choice in a slot where it heard the words
  // around it alike; else the general model's.
  std::string end_utterance() {
    const auto hypothesis = [](ps_decoder_t* decoder) {
      ps_end_utt(decoder);
      const char* hyp = ps_get_hyp(decoder, nullptr);
      return std::string(hyp ? hyp : "");
    };
    const std::string command = grammar ? hypothesis(models->commands) : "";
    const std::string general = hypothesis(models->general);
    if (grammar) ps_end_utt(models->sounds);
    if (command.empty()) return general;
    const double misfit = command_misfit(models->commands, models->sounds);
    if (!command_fits(misfit) && !grammar_heard_it(command, general)) return general;
    return settle_slots(command, general, slots);
  }

  void feed(const int16* samples, std::size_t count) {
    if (finished) return;
    keep(samples, count);
    ps_decoder_t* lead = grammar ? models->commands : models->general;
    if (grammar) {
      ps_process_raw(models->commands, samples, count, FALSE, FALSE);
      ps_process_raw(models->sounds, samples, count, FALSE, FALSE);
    }
    ps_process_raw(models->general, samples, count, FALSE, FALSE);
    const bool in_speech = ps_get_in_speech(lead);
    if (in_speech) {
      speaking = true;
      spoken += count;
      since_partial += static_cast<int>(count);
      if (since_partial >= kPartialEvery) {
        since_partial = 0;
        const char* hyp = ps_get_hyp(models->general, nullptr);
        if (hyp && *hyp && partial != hyp) report({partial = hyp, false});
      }
      if (spoken < kLongestUtterance) return;
    }
    if (!speaking) return;
    finish_utterance();
    if (continuous) {
      start_utterance();
    } else {
      finished = true;
      on_main([self = shared_from_this()] { self->end(); });
    }
  }

  void finish_utterance() {
    const std::string said = end_utterance();
    if (said.empty()) return;
    said_any = true;
    report({said, true, std::exchange(sound, {})});
  }

  // The utterance's sound, from a little before its speech began.
  void keep(const int16* samples, std::size_t count) {
    if (!keep_sound) return;
    sound.insert(sound.end(), samples, samples + count);
    if (!speaking && sound.size() > kLeadIn) sound.erase(sound.begin(), sound.end() - kLeadIn);
  }

  // What was being said is finished, once, when no more comes.
  void finish() {
    if (std::exchange(finished, true)) return;
    if (speaking) finish_utterance();
    else end_utterance();
  }

  // To the main thread: the events, unless it is over.
  void report(Heard heard) {
    on_main([self = shared_from_this(), heard = std::move(heard)] {
      if (!self->over && self->events.heard) self->events.heard(heard);
    });
  }

  // Streaming thread: the samples go to the decoders' thread; so does the end of a recording.
  void hear(const int16* samples, std::size_t count) {
    on_decoders([self = shared_from_this(), copy = std::vector<int16>(samples, samples + count)] {
      self->feed(copy.data(), copy.size());
    });
  }

  void stream_ended() {
    on_decoders([self = shared_from_this()] {
      self->stream_over = true;
      if (self->finished) return;
      self->finish();
      on_main([self] { self->end(); });
    });
  }

  // Main thread: stops the pipeline and says it ended, once, after the words still on
  // their way from the decoders.
  void end(const std::string& failure = {}) {
    halt();
    if (ending) return;
    ending = true;
    on_decoders([self = shared_from_this(), failure] {
      on_main([self, failure] {
        if (self->over) return;
        self->over = true;
        if (!failure.empty() && self->events.failed) self->events.failed(failure);
        if (self->events.ended) self->events.ended();
      });
    });
  }

  // Main thread: the pipeline stops; the samples it already gave are decoded, and what
  // was being said is finished, on the decoders' thread.
  void halt() {
    if (bus_watch) g_source_remove(std::exchange(bus_watch, 0));
    if (!pipeline || std::exchange(halted, true)) return;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    on_decoders([self = shared_from_this()] {
      self->finish();
      if (self->unheard && !self->said_any && !self->stream_over) on_main(self->unheard);
    });
  }
};

// The process's models once loaded. Main thread.
std::shared_ptr<Models>& loaded_models() {
  static std::shared_ptr<Models> loaded;
  return loaded;
}

// ---- where the sound comes from -------------------------------------------------

// The recordings named for tests, heard one per listening; then silence, as from a
// microphone in a quiet room. Like a person waiting for the app to listen, a recording
// is said again when its listening stopped (the app reading an answer out) before
// anything of it was heard. Main thread.
class Recordings {
 public:
  Recordings() = default;
  explicit Recordings(std::vector<std::string> files) : active_(true), files_(std::move(files)) {}
  bool active() const { return active_; }
  std::string next() {
    if (files_.empty()) return {};
    std::string file = files_.front();
    files_.erase(files_.begin());
    return file;
  }
  void again(std::string file) { files_.insert(files_.begin(), std::move(file)); }

 private:
  bool active_ = false;
  std::vector<std::string> files_;
};

// The part of a pipeline that turns any sound into the recognizer's samples.
std::string to_samples() {
  return std::string(" ! audioconvert ! audioresample ! ") + kSamples + " ! appsink name=ears sync=false";
}

GstElement* microphone_pipeline() { return gst_parse_launch(("pulsesrc name=source" + to_samples()).c_str(), nullptr); }

GstElement* recording_pipeline(const std::string& file) {
  if (file.empty()) {
    return gst_parse_launch(("audiotestsrc wave=silence is-live=true samplesperbuffer=1600" + to_samples()).c_str(),
                            nullptr);
  }
  GstElement* pipeline = gst_parse_launch(("filesrc name=source ! decodebin" + to_samples()).c_str(), nullptr);
  if (!pipeline) return nullptr;
  GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
  g_object_set(source, "location", file.c_str(), nullptr);
  gst_object_unref(source);
  return pipeline;
}

// The microphone's name as the sound server gives it, once it is open.
std::string device_name(GstElement* pipeline) {
  GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
  std::string name;
  if (source && g_object_class_find_property(G_OBJECT_GET_CLASS(source), "device-name")) {
    gchar* value = nullptr;
    g_object_get(source, "device-name", &value, nullptr);
    if (value) name = value;
    g_free(value);
  }
  if (source) gst_object_unref(source);
  return name;
}

// ---- the ears ---------------------------------------------------------------------

class SphinxEars final : public Ears {
 public:
  explicit SphinxEars(Recordings recordings) : recordings_(std::make_shared<Recordings>(std::move(recordings))) {
    gst_init(nullptr, nullptr);
  }
  ~SphinxEars() override {
    if (listening_) listening_->halt();
  }

  void microphone(std::function<void(Result)> done) override {
    if (!model_present(model_files(model_folder()))) return done(Result::fail(kNoModel));
    if (recordings_->active()) return done(nlohmann::ordered_json{{"device", "Recorded speech"}});
    GstElement* pipeline = microphone_pipeline();
    const bool opened = pipeline && gst_element_set_state(pipeline, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    const std::string name = opened ? device_name(pipeline) : "";
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
    if (!opened) return done(Result::fail(kNoMicrophone));
    done(nlohmann::ordered_json{{"device", name}});
  }

  void start(HearingRequest request, HearingEvents events, std::function<void(Result)> started) override {
    drop();
    const ModelFiles files = model_files(model_folder());
    if (!model_present(files)) return started(Result::fail(kNoModel));
    ++starts_;
    with_models(files, [this, starts = starts_, request = std::move(request), events = std::move(events),
                        started = std::move(started)](std::shared_ptr<Models> models) mutable {
      if (starts != starts_) {  // stopped, or a later start took its place, while the models loaded
        started(Result(nullptr));
        if (events.ended) events.ended();
        return;
      }
      if (!models) return started(Result::fail(kBrokenModel));
      prepare(std::move(models), std::move(request), std::move(events), std::move(started));
    });
  }

  void stop() override {
    ++starts_;
    if (auto listening = std::exchange(listening_, nullptr)) listening->end();
  }

 private:
  // Ends the listening there is, without a word.
  void drop() {
    if (auto listening = std::exchange(listening_, nullptr)) {
      listening->over = true;
      listening->halt();
    }
  }

  // Loads the models on a thread the first time; `use` runs on the main thread. They are
  // the process's, whichever ears use them, one at a time.
  static void with_models(const ModelFiles& files, std::function<void(std::shared_ptr<Models>)> use) {
    std::shared_ptr<Models>& loaded = loaded_models();
    static std::vector<std::function<void(std::shared_ptr<Models>)>> waiting;
    if (loaded) return use(loaded);
    waiting.push_back(std::move(use));
    if (waiting.size() > 1) return;
    std::thread([files] {
      auto models = std::make_shared<Models>();
      models->general = new_decoder(files, Search::general);
      models->commands = new_decoder(files, Search::commands);
      models->sounds = new_decoder(files, Search::sounds);
      on_main([models] {
        std::shared_ptr<Models>& loaded = loaded_models();
        if (models->general && models->commands && models->sounds) loaded = models;
        for (auto& use : std::exchange(waiting, {})) use(loaded);
      });
    }).detach();
  }

  // The grammar is compiled and the decoders made ready on their thread (a large grammar
  // takes a while); then the sound starts, unless a stop or a later start came meanwhile.
  void prepare(std::shared_ptr<Models> models, HearingRequest request, HearingEvents events,
               std::function<void(Result)> started) {
    auto listening = std::make_shared<Listening>();
    listening->events = std::move(events);
    listening->continuous = request.continuous;
    listening->keep_sound = request.sound;
    listening->models = std::move(models);
    on_decoders([this, starts = starts_, listening, grammar = std::move(request.grammar),
                 started = std::move(started)]() mutable {
      Models& models = *listening->models;
      const std::string jsgf = to_jsgf(grammar, [&](const std::string& word) {
        char* pronunciation = ps_lookup_word(models.general, word.c_str());
        const bool known = pronunciation != nullptr;
        ckd_free(pronunciation);
        return known;
      });
      listening->grammar = models.use_grammar(jsgf);
      listening->slots = std::move(grammar.slots);
      listening->start_utterance();
      on_main([this, starts, listening, started = std::move(started)] {
        if (starts == starts_) return begin(listening, started);
        on_decoders([listening] { listening->finish(); });
        started(Result(nullptr));
        if (listening->events.ended) listening->events.ended();
      });
    });
  }

  void begin(const std::shared_ptr<Listening>& listening, const std::function<void(Result)>& started) {
    const auto fail = [&] {
      listening->over = true;
      on_decoders([listening] { listening->finish(); });
      started(Result::fail(kNoMicrophone));
    };
    if (recordings_->active()) {
      const std::string file = recordings_->next();
      listening->pipeline = recording_pipeline(file);
      if (!file.empty()) listening->unheard = [recordings = recordings_, file] { recordings->again(file); };
    } else {
      listening->pipeline = microphone_pipeline();
    }
    if (!listening->pipeline) return fail();
    connect(*listening);
    if (gst_element_set_state(listening->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      listening->over = true;
      listening->halt();
      return started(Result::fail(kNoMicrophone));
    }
    listening_ = listening;
    started(Result(nullptr));
  }

  // The samples to the decoders, the end of a recording and failures to `end`.
  void connect(Listening& listening) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(listening.pipeline), "ears");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* sink, gpointer data) {
      GstSample* sample = gst_app_sink_pull_sample(sink);
      if (!sample) return GST_FLOW_EOS;
      GstMapInfo map;
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        static_cast<Listening*>(data)->hear(reinterpret_cast<const int16*>(map.data), map.size / sizeof(int16));
        gst_buffer_unmap(buffer, &map);
      }
      gst_sample_unref(sample);
      return GST_FLOW_OK;
    };
    callbacks.eos = [](GstAppSink*, gpointer data) { static_cast<Listening*>(data)->stream_ended(); };
    // The pipeline, and with it these callbacks, never outlives the listening.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &listening, nullptr);
    gst_object_unref(sink);
    GstBus* bus = gst_element_get_bus(listening.pipeline);
    listening.bus_watch = gst_bus_add_watch(
        bus,
        [](GstBus*, GstMessage* message, gpointer data) -> gboolean {
          if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return G_SOURCE_CONTINUE;
          auto* self = static_cast<Listening*>(data);
          self->bus_watch = 0;
          self->end(kLostMicrophone);
          return G_SOURCE_REMOVE;
        },
        &listening);
    gst_object_unref(bus);
  }

  std::shared_ptr<Recordings> recordings_;  // shared with listenings that may hand a recording back
  std::shared_ptr<Listening> listening_;
  unsigned starts_ = 0;
};

}  // namespace

std::unique_ptr<Ears> machine_ears() {
  const char* list = std::getenv("TOLVANE_HEAR_FROM");
  if (!list) return std::make_unique<SphinxEars>(Recordings());
  std::vector<std::string> files;
  gchar** parts = g_strsplit(list, ":", -1);
  for (gchar** part = parts; *part; ++part) {
    if (**part) files.emplace_back(*part);
  }
  g_strfreev(parts);
  return recorded_ears(std::move(files));
}

std::unique_ptr<Ears> recorded_ears(std::vector<std::string> files) {
  return std::make_unique<SphinxEars>(Recordings(std::move(files)));
}

std::vector<std::string> held_grammar_searches() {
  const std::shared_ptr<Models> models = loaded_models();
  if (!models) return {};
  std::promise<std::vector<std::string>> names;
  on_decoders([&] { names.set_value(models->searches()); });
  return names.get_future().get();
}

}  // namespace tolvane::platform
