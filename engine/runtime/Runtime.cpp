#include "engine/runtime/Runtime.h"

#include <filesystem>
#include <system_error>

#include "engine/anim/IkPass.h"
#include "engine/camera/CameraRig.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/FrameLoop.h"
#include "engine/services/CurlHttp.h"
#include "engine/services/Database.h"
#include "engine/services/JsonlAnalytics.h"
#include "engine/services/LinkOpener.h"
#include "engine/services/LocalNotificationService.h"
#include "engine/services/LogFile.h"
#include "engine/services/PrivateFiles.h"
#include "engine/services/SimulatedAdsSdk.h"
#include "engine/services/SimulatedReviewFlow.h"
#include "engine/services/SqliteStore.h"
#include "engine/services/SystemDevice.h"
#include "engine/ui/AdvertScreen.h"
#include "engine/ui/UiSystem.h"
#include "platform/Ads.h"
#include "platform/Analytics.h"
#include "platform/Audio.h"
#include "platform/BuildSettings.h"
#include "platform/Device.h"
#include "platform/Http.h"
#include "platform/Notifications.h"
#include "platform/Review.h"
#include "platform/Store.h"

namespace rb {

namespace {

std::filesystem::path PrepareDataDir(const std::filesystem::path& dir) {
  PrivateFiles::CreateFolder(dir);
  return dir;
}

}  // namespace

// Declared in the order they must come up; members are destroyed in reverse, so the scene
// (inside the loop) goes before the services its components may still call while tearing down.
struct Runtime::Services {
  Services(const RuntimeOptions& options, const Settings& settings)
      : device(settings.device),
        database(options.dataDir / "store.db"),
        store(database),
        notifications(database, device),
        ads(settings.ads, options.seed),
        review(settings.review),
        links(options.headless ? LinkOpener::Mode::Record : LinkOpener::Mode::Launch),
        analytics(options.dataDir, [this] { return device.Now(); }) {}

  SystemDevice device;
  Database database;
  SqliteStore store;
  LocalNotificationService notifications;
  CurlHttp http;
  CurlHttp remoteHttp{CurlHttp::Schemes::WebOnly};
  SimulatedAdsSdk ads;
  SimulatedReviewFlow review;
  LinkOpener links;
  JsonlAnalytics analytics;
  UiSystem ui;
  FrameLoop loop;
  PhysicsWorld physics;                        // goes before the loop, which it steps
  std::unique_ptr<AdvertScreen> advertScreen;  // in a window only; goes before the loop it holds
};

namespace {

Settings LoadSettings(const RuntimeOptions& options) {
  Settings settings = Settings::Load(options.assetsDir / "settings.json", options.settingsFile);
  if (!options.configUrl.empty()) {
    // A relative path on the command line means the caller's working folder.
    std::error_code ec;
    if (auto url = Settings::ResolveAddress(options.configUrl, std::filesystem::current_path(ec)))
      settings.build.directoryUrl = *url;
    else
      Log::Problem("--config-url: \"" + options.configUrl + "\" is not an http, https or file address; keeping " +
                   settings.build.directoryUrl);
  }
  return settings;
}

}  // namespace

Runtime::Runtime(const RuntimeOptions& options) : options_(options) {
  // The log file comes up first so that settings errors land in it too.
  const auto echo = !options_.echoLog  ? LogFile::Echo::none
                    : options_.verbose ? LogFile::Echo::all
                                       : LogFile::Echo::shown;
  log_ = std::make_unique<LogFile>(PrepareDataDir(options_.dataDir) / "ragbrawl.log", echo);
  settings_ = LoadSettings(options_);
  BuildSettings::Current() = settings_.build;
  Random::InitState(options_.seed);
  Application::ResetClassWide();  // a run starts with no quit asked for
  services_ = std::make_unique<Services>(options_, settings_);
  Services& s = *services_;
  s.loop.scene().MakeCurrent();

  Store::Install(&s.store);
  Device::Install(&s.device);
  Notifications::Install(&s.notifications);
  Http::Install(&s.http);
  // What a downloaded document names is a settings document or a country lookup, each far below
  // a megabyte: a larger answer is cut off in transfer rather than held whole in memory.
  s.remoteHttp.maxBodyBytes = 1u << 20;
  Http::InstallRemote(&s.remoteHttp);
  Ads::Install(&s.ads);
  StoreReview::Install(&s.review);
  UrlOpener::Install(&s.links);
  Analytics::Install(&s.analytics);

  s.physics.Attach(s.loop);
  s.ui.Attach(s.loop);  // the input snapshot comes first in every frame
  // A player in a window sees the SDK's adverts and closes them; headless, the SDK's adverts stay
  // a state that the autoplay bot and the tests close through the SDK, as fast as ever.
  if (!options_.headless) s.advertScreen = std::make_unique<AdvertScreen>(s.loop);
  s.loop.AddHook(FrameLoop::Phase::Services, [&s] {
    s.http.Poll();
    s.remoteHttp.Poll();
    s.store.Poll();
    s.ads.Update();
    if (s.advertScreen) s.advertScreen->Refresh();
    s.review.Update();
    s.links.Update();
    s.notifications.Poll();
    // The game's sounds wait under a full-screen advert too, and go on where they stopped.
    if (!s.loop.held()) AudioSource::AdvanceAll(Time::unscaledDeltaTime);
  });
  IkPass::Attach(s.loop);     // bends the animated skeletons before the cameras look at them
  CameraRig::Attach(s.loop);  // the virtual cameras place the main camera, headless too
  Log::Info("Assets in " + options_.assetsDir.string());
  Log::ShownInfo("Ragbrawl started: data in " + options_.dataDir.string() + (options_.headless ? ", headless" : ""));
}

Runtime::~Runtime() {
  // Tear the scene down while every service is still installed, then uninstall them.
  services_->loop.scene().UnloadObjects();
  for (GameObject* root : std::vector<GameObject*>(services_->loop.scene().rootObjects()))
    services_->loop.scene().DestroyImmediate(root);
  Analytics::Install(nullptr);
  UrlOpener::Install(nullptr);
  StoreReview::Install(nullptr);
  Ads::Install(nullptr);
  Http::InstallRemote(nullptr);
  Http::Install(nullptr);
  Notifications::Install(nullptr);
  Device::Install(nullptr);
  Store::Install(nullptr);
  services_.reset();
  log_.reset();
}

Scene& Runtime::scene() { return services_->loop.scene(); }
FrameLoop& Runtime::loop() { return services_->loop; }
InputState& Runtime::input() { return services_->ui.input(); }

void Runtime::Frame() { Frame(kHeadlessFrameSeconds); }

void Runtime::Frame(float realSeconds) {
  services_->loop.Frame(realSeconds);
  ++frames_;
}

void Runtime::SendApplicationPause(bool paused) {
  for (Component* c : scene().FindObjectsOfType<Component>()) c->OnApplicationPause(paused);
}

void Runtime::SendApplicationQuit() {
  for (Component* c : scene().FindObjectsOfType<Component>()) c->OnApplicationQuit();
  services_->analytics.Flush();
}

}  // namespace rb
