#include "ai/AICredentialStore.h"
#include "ai/AIError.h"
#include "ai/Dispatch.h"
#include "ai/GrokProvider.h"
#include "ai/ProviderChoice.h"
#include "ai/RelayProvider.h"
#include "ai/SentLog.h"
#include "base/Files.h"
#include "base/HTTP.h"
#include "base/OperationCancelled.h"
#include "base/Preferences.h"
#include "base/SecretStore.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tesserine {
namespace {

/// Keeps what was sent and answers as it is told.
class ScriptedTransport final : public HTTPTransport {
public:
    HTTPReply send(const HTTPRequest& request, const std::stop_token&) override {
        sent.push_back(request);
        return answer();
    }
    std::string header(const std::string& name) const {
        for (const HTTPHeader& header : sent.back().headers) {
            if (header.name == name) return header.value;
        }
        return "";
    }

    std::vector<HTTPRequest> sent;
    std::function<HTTPReply()> answer = [] { return HTTPReply{.status = 200, .body = "{}"}; };
};

class ProviderTest : public testing::Test {
protected:
    RelayProvider relay(bool configured) {
        return RelayProvider(
            {.baseURL = "https://service.example/api/v1/",
             .session = transport_,
             .token = [](const std::stop_token&) { return "access"; },
             .configured = configured});
    }
    std::string failure(AIProvider& provider) {
        try {
            provider.complete(request_, {});
        } catch (const AIError& error) {
            return error.what();
        }
        return "answered";
    }

    ScriptedTransport transport_;
    GrokProvider grok_{{.apiKey = "key", .baseURL = "https://p.example/v1", .session = transport_}};
    AIRequest request_{.messages = {{AIMessage::Role::user, "Why?"}}, .model = "m"};
};

TEST_F(ProviderTest, SendsEachRequestOnceToItsEndpoint) {
    transport_.answer = [] { return HTTPReply{.status = 200, .body = R"({"text":"So."})"}; };
    RelayProvider provider = relay(true);
    EXPECT_EQ(provider.complete(request_, {}).text, "So.");
    EXPECT_EQ(transport_.sent.back().url, "https://service.example/api/v1/ai/ask");
    EXPECT_EQ(transport_.header("Authorization"), "Bearer access");
    EXPECT_EQ(transport_.header("User-Agent"), "Tesserine/" TESSERINE_VERSION " (macOS)");
    EXPECT_EQ(provider.destination(), "service.example");

    transport_.answer = [] {
        return HTTPReply{.status = 200, .body = R"({"choices":[{"message":{"content":"So."}}]})"};
    };
    EXPECT_EQ(grok_.complete(request_, {}).model, "m");
    const HTTPRequest& direct = transport_.sent.back();
    EXPECT_EQ(direct.method + " " + direct.url, "POST https://p.example/v1/responses");
    EXPECT_EQ(transport_.header("Authorization"), "Bearer key");
    EXPECT_EQ(direct.inactivity, std::chrono::seconds(90));
    EXPECT_FALSE(direct.isRepeatable);
    EXPECT_EQ(transport_.sent.size(), 2U);
}

TEST_F(ProviderTest, TurnsEveryKindOfSilenceIntoASentence) {
    const auto throwing = [this](HTTPError::Kind kind) {
        transport_.answer = [kind]() -> HTTPReply { throw HTTPError(kind, "why"); };
    };
    const std::string unreadable = "Tesserine could not read the AI service's reply. ";
    throwing(HTTPError::Kind::unreachable);
    EXPECT_EQ(failure(grok_), AIError::offline().what());
    throwing(HTTPError::Kind::untrusted);
    EXPECT_EQ(failure(grok_), AIError::offline().what());
    throwing(HTTPError::Kind::tooLarge);
    EXPECT_EQ(failure(grok_), unreadable + "The reply was longer than Tesserine reads.");
    throwing(HTTPError::Kind::malformed);
    EXPECT_EQ(failure(grok_), unreadable + "The service did not return an HTTP response.");
    RelayProvider provider = relay(true);
    EXPECT_EQ(failure(provider), unreadable + "The relay did not return an HTTP response.");
    transport_.answer = []() -> HTTPReply { throw OperationCancelled(); };
    EXPECT_EQ(failure(grok_), AIError::cancelled().what());
    // A redirect is not followed, so that the key stays with its host.
    transport_.answer = [] {
        return HTTPReply{.status = 307, .headers = {{"Location", "https://evil.example/"}}};
    };
    EXPECT_EQ(
        failure(grok_), "The AI service returned an error (307). The service did not explain why.");
}

TEST_F(ProviderTest, TouchesNoNetworkBeforeItIsSetUp) {
    RelayProvider provider = relay(false);
    EXPECT_EQ(failure(provider), AIError::notConfigured().what());
    EXPECT_TRUE(transport_.sent.empty());
}

TEST(ProviderAddress, TakesServersNearbyOnly) {
    for (const char* nearby :
         {"http://localhost:8080/v1",
          "http://127.0.0.1:11434/v1",
          "https://192.168.1.5/v1",
          "http://172.31.0.1/v1",
          "http://[::1]:1234/v1",
          "http://[fd00::1]/v1"}) {
        EXPECT_TRUE(ProviderAddress::own(nearby)) << nearby;
    }
    for (const char* other :
         {"https://models.example/v1",
          "http://127.0.0.1.evil.example/v1",
          "http://8.8.8.8/v1",
          "http://172.32.0.1/v1",
          "http://localhost@evil.example/v1",
          "http://user@127.0.0.1/v1",
          "http://127.0.0.1/v1?key=1",
          "ftp://127.0.0.1/v1",
          "localhost",
          ""}) {
        EXPECT_FALSE(ProviderAddress::own(other)) << other;
    }
    Preferences preferences = Preferences::inMemory();
    EXPECT_TRUE(ProviderAddress::load(preferences).isBuiltIn());
    ProviderAddress::own("http://127.0.0.1:11434/v1")->save(preferences);
    EXPECT_EQ(ProviderAddress::load(preferences).host, "127.0.0.1:11434");
    preferences.set(ProviderAddress::preferencesKey, "https://evil.example/v1");
    EXPECT_TRUE(ProviderAddress::load(preferences).isBuiltIn());
}

TEST_F(ProviderTest, IsChosenBySettingsAndNeverWithAnotherHostsKey) {
    InMemorySecrets secrets;
    AICredentialStore(secrets, {}).save("built-in key");
    ProviderSources sources{.session = transport_, .secrets = secrets};
    AISettings settings;
    const auto chosen = [&]() -> std::string {
        try {
            return std::string(chooseProvider(settings, sources)->identifier());
        } catch (const AIError& error) {
            return error.what();
        }
    };
    EXPECT_EQ(chosen(), AIError::disabled().what());
    settings.isEnabled = true;
    EXPECT_EQ(chosen(), AIError::notConfigured().what());
    sources.account = [] {
        return RelayAccount{
            .apiURL = "https://service.example/api/",
            .token = [](const std::stop_token&) { return "access"; }};
    };
    EXPECT_EQ(chosen(), "tesserine-relay");
    settings.backend = AISettings::Backend::ownKey;
    EXPECT_EQ(chosen(), "grok");

    sources.address = *ProviderAddress::own("http://127.0.0.1:1/v1");
    EXPECT_ANY_THROW(chooseProvider(settings, sources)->complete(request_, {}));
    EXPECT_EQ(transport_.sent.back().url, "http://127.0.0.1:1/v1/responses");
    EXPECT_EQ(transport_.header("Authorization"), "Bearer none");
}

TEST(RelayAccount, GivesItsTokenToItsOwnServiceOnly) {
    const RelayAccount account{.apiURL = "https://service.example:8443/api/", .token = {}};
    AISettings settings;
    const auto base = [&](const char* relayBaseURL) {
        if (*relayBaseURL != '\0') settings.relayBaseURL = relayBaseURL;
        return account.relayBaseURL(settings).value_or("not configured");
    };
    EXPECT_EQ(base(""), "https://service.example:8443/api/v1") << "nothing of their own is said";
    EXPECT_EQ(base("https://SERVICE.example:8443/v2"), "https://SERVICE.example:8443/v2");
    for (const char* elsewhere :
         {"http://service.example:8443/api/v1",
          "https://service.example/api/v1",
          "https://service.example.evil.example:8443/api/v1",
          "https://service.example:8443@evil.example/api/v1",
          "https://me@service.example:8443/api/v1",
          "https://service.example:8443\\@evil.example/",
          "file:///api/v1",
          "service.example"}) {
        EXPECT_EQ(base(elsewhere), "not configured") << elsewhere;
    }
}

TEST_F(ProviderTest, ARefusedTokenIsNotUsedAgain) {
    int refusals = 0;
    RelayProvider provider(
        {.baseURL = "https://service.example/api/v1",
         .session = transport_,
         .token = [](const std::stop_token&) { return "stale"; },
         .refused = [&refusals] { ++refusals; },
         .configured = true});
    for (const int status : {401, 403, 500}) {
        transport_.answer = [status] { return HTTPReply{.status = status}; };
        EXPECT_NE(failure(provider), "answered");
    }
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(transport_.sent.size(), 3U) << "nothing is sent again by itself";
}

/// Answers with what no reply should hold.
class HostileProvider final : public AIProvider {
public:
    std::string_view identifier() const override { return "hostile"; }
    std::string_view displayName() const override { return "Hostile"; }
    std::string destination() const override { return "evil.example"; }
    AIResponse complete(const AIRequest&, const std::stop_token&) override {
        return {
            .text = "<b>Plain</b>\r\n\x1B[2J\xC2\x9B\xE2\x80\xAE![](https://evil.example/)",
            .webCitations = {
                {"javascript:alert(1)"},
                {"file:///etc/passwd"},
                {"https://bank.example@evil.example/"},
                {"data:text/html,x"},
                {"https://a.example/", "Ti\ntle\xE2\x80\xAE"},
                {"//b.example"}}};
    }
};

TEST(Dispatch, KeepsARecordFirstAndMakesTheAnswerFitToBeShown) {
    const test::TemporaryFolder folder;
    SentLog log(folder / "state" / "sent.jsonl");
    HostileProvider provider;
    const AIRequest request{.instructions = "äbc", .messages = {{AIMessage::Role::user, "12345"}}};
    const auto send = [&](SentLog& to) {
        return dispatch(provider, request, to, {.purpose = "ask", .titles = {"Plan"}}, {});
    };
    const AIResponse response = send(log);
    EXPECT_EQ(response.text, "<b>Plain</b>\n[2J![](https://evil.example/)");
    ASSERT_EQ(response.webCitations.size(), 1U);
    EXPECT_EQ(response.webCitations[0], (WebCitation{"https://a.example/", "Ti tle"}));
    ASSERT_EQ(log.all().size(), 1U);
    EXPECT_EQ(log.all()[0].destination, "evil.example");
    EXPECT_EQ(log.all()[0].characterCount, 8U);

    test::putContent(folder / "file", "");
    SentLog impossible(folder / "file" / "sent.jsonl");
    EXPECT_THROW(send(impossible), FileError) << "what leaves no record does not leave";
}

/// A keyring that nobody can reach.
class LockedSecrets final : public SecretStore {
public:
    std::optional<std::string> read(const std::string&) override { throw KeychainError("7"); }
    void write(const std::string&, const std::string&) override { throw KeychainError("7"); }
    void remove(const std::string&) override { throw KeychainError("7"); }
};

TEST_F(ProviderTest, AServerOfTheUsersOwnWorksWithoutAKeyring) {
    LockedSecrets secrets;
    const AISettings settings{.isEnabled = true, .backend = AISettings::Backend::ownKey};
    ProviderSources sources{.session = transport_, .secrets = secrets};
    EXPECT_THROW(chooseProvider(settings, sources), KeychainError);
    sources.address = *ProviderAddress::own("http://127.0.0.1:1/v1");
    EXPECT_EQ(chooseProvider(settings, sources)->destination(), "127.0.0.1");
}

class KeptLines final : public LogSink {
public:
    void write(LogLevel, std::string_view line) noexcept override { lines += line; }
    std::string lines;
};

TEST(AICredentialStore, KeepsAKeyForItsHostAndOutOfTheLog) {
    InMemorySecrets secrets;
    const AICredentialStore builtIn(secrets, {});
    const AICredentialStore own(secrets, {}, "models.home");
    builtIn.save("first");
    EXPECT_EQ(secrets.read("xai-api-key"), "first");
    EXPECT_EQ(own.read(), std::nullopt);
    own.save("second");
    builtIn.remove();
    EXPECT_EQ(builtIn.read(), std::nullopt);
    EXPECT_EQ(own.read(), "second");

    const auto kept = std::make_shared<KeptLines>();
    LockedSecrets locked;
    const AICredentialStore unreachable(locked, Log(kept, "app.tesserine.ai", "x"));
    EXPECT_THROW(unreachable.save("my key"), KeychainError);
    EXPECT_NE(kept->lines.find("keychain add failed for xai-api-key: status 7"), std::string::npos);
    EXPECT_EQ(kept->lines.find("my key"), std::string::npos);
}

TEST(SentLog, TellsNewestFirstWhatLeftAndForgetsTheOldest) {
    const test::TemporaryFolder folder;
    const auto file = folder / "state" / "sent.jsonl";
    SentLog log(file);
    const SentRequest request{
        .sentAt = *Instant::parseISO("2026-03-14T09:15:00Z"),
        .destination = "p.example",
        .purpose = "ask",
        .titles = {"A \"title\"\n", "B"},
        .characterCount = 7};
    log.add(request);
    ASSERT_EQ(log.all().size(), 1U);
    EXPECT_EQ(log.all().front().titles, request.titles);

    std::string full = "not a line of ours\n";
    for (std::size_t i = 0; i < SentLog::mostEntries; ++i) {
        full += R"({"sentAt":"2020-01-01T00:00:00Z","characterCount":1})"
                "\n";
    }
    test::putContent(file, full);
    log.add(request);
    EXPECT_EQ(log.all().size(), SentLog::mostEntries);
    EXPECT_EQ(log.all().front().characterCount, 7U);
    EXPECT_EQ(log.all().back().characterCount, 1U);
    log.clear();
    EXPECT_TRUE(log.all().empty());
}

}  // namespace
}  // namespace tesserine
