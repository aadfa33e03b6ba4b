// The relay path: the password transform against the relay service's
// inverse, the request line's order and log, the poll schedule, the reply
// rules and the scan of the account's device list.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/link_wiring.h"
#include "config/config_image.h"
#include "config/configurator.h"
#include "foundation/hex.h"
#include "link/device_link.h"
#include "link/relay.h"
#include "link/relay_line.h"
#include "link/relay_protocol.h"
#include "relaysim/relaysim.h"

namespace morvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Random numbers from a list, for exact transform results.
RandomInt Scripted(std::vector<int> values) {
    auto queue = std::make_shared<std::deque<int>>(values.begin(), values.end());
    return [queue](int lo, int hi) {
        EXPECT_FALSE(queue->empty());
        const int v = queue->empty() ? lo : queue->front();
        if (!queue->empty()) queue->pop_front();
        EXPECT_GE(v, lo);
        EXPECT_LE(v, hi);
        return v;
    };
}

TEST(PasswordTransform, KeyZeroGivesThePlainTextOfS) {
    // r = 0x41; filler 'B' (0x42, bit 1 set) then 'a' ^ r; filler 'A' (bit 1
    // clear) with a second filler 'Z', then 'C' (0x43, set) and 'b' ^ r.
    const std::string hex = PasswordTransform("ab", 0, Scripted({0x41, 'B', 'A', 'Z', 'C'}));
    const std::string s = {char(0x41), 'B', char('a' ^ 0x41), 'A', 'Z', 'C', char('b' ^ 0x41)};
    EXPECT_EQ(hex, BytesToHex(std::vector<uint8_t>(s.begin(), s.end())));
    // The key's bytes go round from the low one.
    const std::string keyed = PasswordTransform("ab", 0x11223344, Scripted({0x41, 'B', 'A', 'Z', 'C'}));
    const uint8_t k[4] = {0x44, 0x33, 0x22, 0x11};
    std::vector<uint8_t> x;
    for (size_t i = 0; i < s.size(); ++i) x.push_back(uint8_t(s[i]) ^ k[i % 4]);
    EXPECT_EQ(keyed, BytesToHex(x));
}

TEST(PasswordTransform, RelayRecoversThePasswordAndLengthsFollowTheRule) {
    std::mt19937 gen(7);
    const RandomInt random = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    for (const uint32_t key : {0u, 1u, 0xDEADBEEFu, 0x80000000u}) {
        for (const std::string& password :
             std::vector<std::string>{"s3cret", "x", "jelszó \"idézőjel\", vessző", std::string(40, 'p')}) {
            const std::string hex = PasswordTransform(password, key, random);
            EXPECT_EQ(relaysim::UndoPasswordTransform(hex, key), password) << key << " " << password;
            EXPECT_NE(relaysim::UndoPasswordTransform(hex, key ^ 0x02020202), password);
        }
    }
    // A four-character password: at least 9 characters of S, always an odd
    // number, about 17 on average; the first pair is r XOR the low key byte.
    long total = 0;
    const int runs = 4000;
    for (int i = 0; i < runs; ++i) {
        int r = -1;
        const RandomInt spy = [&](int lo, int hi) {
            const int v = random(lo, hi);
            if (r < 0) r = v;
            return v;
        };
        const std::string hex = PasswordTransform("abcd", 0x5A, spy);
        ASSERT_GE(hex.size(), 18u);
        ASSERT_EQ(hex.size() % 4, 2u);  // 2 x an odd number
        ASSERT_EQ(hex.substr(0, 2), ByteToHex(uint8_t(r ^ 0x5A)));
        total += long(hex.size() / 2);
    }
    EXPECT_NEAR(double(total) / runs, 17.0, 0.5);
    // The program's own generator gives a new text every time.
    EXPECT_NE(PasswordTransform("abcd", 0), PasswordTransform("abcd", 0));
    // An empty password still takes one pass.
    const std::string empty = PasswordTransform("", 0, Scripted({9, 'B'}));
    EXPECT_EQ(empty, "0942");
    EXPECT_EQ(relaysim::UndoPasswordTransform(empty, 0), "");
}

TEST(RelayProtocol, ReplyCodes) {
    const std::string pad(32, 'x');
    struct Case {
        std::string reply;
        std::optional<uint32_t> key;
        std::optional<Bytes> answer;
    };
    const Case cases[] = {
        {"AES=" + pad + "12345", 12345u, std::nullopt},
        {"AES=" + pad + "4294967295\r\n", 4294967295u, std::nullopt},
        {"AES=" + pad + "-1", 0xFFFFFFFFu, std::nullopt},
        {"AES=" + pad + "4294967296", std::nullopt, std::nullopt},  // beyond 32 bits: an empty reply
        {"AES=" + pad + "12a", std::nullopt, std::nullopt},
        {"AES=" + pad, std::nullopt, std::nullopt},
        {"AES=12345", std::nullopt, std::nullopt},
        {"P400000000FF01FE", std::nullopt, Bytes{0, 0, 0, 0xFF, 0x01, 0xFE}},
        {"P400abcd\n", std::nullopt, Bytes{0xAB, 0xCD}},
        {"P400", std::nullopt, std::nullopt},     // no answer bytes
        {"P400ABC", std::nullopt, std::nullopt},  // not whole pairs
        {"P400ZZ", std::nullopt, std::nullopt},
        {"P204", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyOfReply(c.reply), c.key) << c.reply;
        EXPECT_EQ(AnswerOfReply(c.reply), c.answer) << c.reply;
    }
    EXPECT_TRUE(IsDeviceListReply("P410{...}"));
    EXPECT_TRUE(IsDeviceListReply("P409"));
    EXPECT_TRUE(IsConfigurationReply("P401"));
    EXPECT_TRUE(IsConfigurationReply("P408"));
    EXPECT_FALSE(IsConfigurationReply("P400"));
}

// A plain http:// address on another machine exposes the password; this
// machine's addresses and https:// do not. Names that only look local are
// elsewhere.
TEST(RelayProtocol, PlainHttpElsewhereExposesThePassword) {
    const struct {
        const char* url;
        bool exposed;
    } cases[] = {
        {"http://relay.example.com/prog/control_prog.php/", true},
        {"http://10.0.0.7:8080/prog/", true},
        {"http://128.0.0.1/", true},
        {"http://[2001:db8::1]:80/", true},
        {"http://[::2]/", true},
        {"http://127.0.0.1.example.com/", true},
        {"http://localhost.example.com/", true},
        {"http://localhost@relay.example.com/", true},
        {"http://relay.example.com/?to=localhost", true},
        {"http://[::1/", true},  // unreadable host
        {"http:///prog/", true},
        {"https://relay.example.com/prog/", false},
        {"HTTPS://relay.example.com/", false},
        {"http://127.0.0.1:8080/prog/control_prog.php/", false},
        {"http://127.45.6.7/", false},
        {"http://localhost:1234/prog/", false},
        {"HTTP://LocalHost./", false},
        {"http://user:pw@localhost/", false},
        {"http://[::1]:8080/", false},
        {"http://[::ffff:127.0.0.1]/", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ExposesPassword(c.url), c.exposed) << c.url;
}

TEST(RelayProtocol, FormBodyAndCommaText) {
    const FormFields fields{{"v", "3"},
                            {"email", "a.b+c@example.com"},
                            {"password", "0A1B"},
                            {"macaddr", "My place, \"new\""},
                            {"myown", "17"}};
    EXPECT_EQ(FormBody(fields), "v=3&email=a.b%2Bc%40example.com&password=0A1B&macaddr=My+place%2C+%22new%22&myown=17");
    EXPECT_EQ(CommaText(fields), "v=3,email=a.b+c@example.com,password=********,\"macaddr=My place, \"\"new\"\"\",myown=17");
}

TEST(RelayProtocol, DeviceListScan) {
    auto entry = [](const std::string& mac, const std::string& place) {
        return "{\"mac_addr\":\"" + mac + "\",\"mac_place\":\"" + place + "\"}";
    };
    // Accented names come through as received; the MAC stops at 33
    // characters; a place key more than 51 positions after the MAC key is
    // not taken (a 40-character MAC puts it at 54); an empty place stays
    // empty.
    const std::string reply = "P410[" + entry("00:1A:2B:3C:4D:5E", "Kapu – Székesfehérvár") + "," +
                              entry(std::string(36, 'M'), "Long") + "," + entry(std::string(40, 'A'), "Far") + "," +
                              entry("BB", "") + "]";
    const std::vector<AccountEntry> list = ScanAccountList(reply);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].mac, "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(list[0].place, "Kapu – Székesfehérvár");
    EXPECT_EQ(list[1].mac, std::string(33, 'M'));
    EXPECT_EQ(list[1].place, "Long");
    EXPECT_EQ(list[2].mac, std::string(33, 'A'));
    EXPECT_EQ(list[2].place, "");
    EXPECT_EQ(list[3].mac, "BB");
    EXPECT_EQ(list[3].place, "");

    // A place name ends at position 1500 of the reply; one that starts
    // beyond it keeps its first character.
    const std::string head = "P410" + std::string(1400, ' ');
    const std::string cutReply = head + entry("CC", std::string(200, 'p')) + entry("DD", "Later");
    const std::vector<AccountEntry> cut = ScanAccountList(cutReply);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cutReply.find("pp") + cut[0].place.size(), 1500u);
    EXPECT_EQ(cut[1].place, "L");

    // At most 512 devices.
    std::string many = "P410";
    for (int i = 0; i < 600; ++i) many += entry(std::to_string(i), "p");
    const std::vector<AccountEntry> capped = ScanAccountList(many);
    ASSERT_EQ(capped.size(), kAccountListMax);
    EXPECT_EQ(capped.back().mac, "511");
}

// ---------------------------------------------------------------- the line

using relaysim::Form;

// A transport that keeps the requests until the test answers them.
class FakePoster : public HttpPoster {
public:
    struct Request {
        std::string url;
        Form form;
        std::function<void(const HttpReply&)> done;
    };
    std::deque<Request> open;
    std::vector<Request> all;
    void Post(const std::string& url, const std::string& body, std::function<void(const HttpReply&)> done) override {
        Request r{url, relaysim::ParseForm(body), std::move(done)};
        all.push_back(r);
        open.push_back(std::move(r));
    }
    void Answer(const std::string& body) {
        ASSERT_FALSE(open.empty());
        Request r = std::move(open.front());
        open.pop_front();
        HttpReply reply;
        reply.ok = true;
        reply.status = 200;
        reply.body = body;
        r.done(reply);
    }
    void Fail(const std::string& error) {
        ASSERT_FALSE(open.empty());
        Request r = std::move(open.front());
        open.pop_front();
        HttpReply reply;
        reply.error = error;
        r.done(reply);
    }
};

struct LineFixture : ::testing::Test {
    FakePoster poster;
    RelayLine line{poster};
    std::vector<std::string> log;
    RelayAccount account{"user@example.com", "pw", "00:11"};
    void SetUp() override {
        line.SetRelayUrl("http://relay.test/prog/control_prog.php/");
        line.SetAccountUrl("http://relay.test/prog/control_prog.php");
        line.SetInstanceNumber(4242);
        line.Account = [this] { return account; };
        line.Log = [this](const std::string& text, std::optional<int> txCel) {
            log.push_back(text + (txCel ? " TXcel:" + std::to_string(*txCel) : ""));
        };
    }
};

TEST_F(LineFixture, OneRequestAtATimeAndTheKeyOfAReplyServesTheNext) {
    std::vector<std::string> got;
    auto call = [&](RelayRequest kind, std::string hex = {}) {
        RelayLine::Call c;
        c.kind = kind;
        c.hex = std::move(hex);
        c.done = [&got](const HttpReply& r) { got.push_back(r.ok ? r.body : "error " + r.error); };
        return c;
    };
    line.Send(call(RelayRequest::Data, "0000FF0001FE"));
    RelayLine::Call poll = call(RelayRequest::Poll);
    poll.done = [&](const HttpReply& r) {
        got.push_back(r.body);
        if (auto key = KeyOfReply(r.body)) line.SetKey(*key);
    };
    line.Send(poll);
    line.Send(call(RelayRequest::Start));
    ASSERT_EQ(poster.all.size(), 1u);  // the poll waits for the data request's reply
    EXPECT_TRUE(line.Pending(RelayRequest::Poll));
    const Form& data = poster.all[0].form;
    EXPECT_EQ(data.at("c"), "0000FF0001FE");
    EXPECT_EQ(data.at("macaddr"), "00:11");
    EXPECT_EQ(data.at("myown"), "4242");
    EXPECT_EQ(relaysim::UndoPasswordTransform(data.at("password"), 0), "pw");

    poster.Answer("P401");
    ASSERT_EQ(poster.all.size(), 2u);
    EXPECT_EQ(poster.all[1].form.count("c"), 0u);
    const uint32_t key = 0xCAFEF00D;
    poster.Answer("AES=" + std::string(32, '0') + std::to_string(key));
    ASSERT_EQ(poster.all.size(), 3u);
    const Form& start = poster.all[2].form;
    EXPECT_EQ(start.at("db"), "1");
    EXPECT_EQ(relaysim::UndoPasswordTransform(start.at("password"), key), "pw");
    poster.Fail("relay.test: Connection refused");
    EXPECT_TRUE(line.Idle());
    EXPECT_EQ(got, (std::vector<std::string>{"P401", "AES=" + std::string(32, '0') + std::to_string(key),
                                             "error relay.test: Connection refused"}));

    // The login goes to the account service with the typed account.
    RelayLine::Call login = call(RelayRequest::Login);
    login.account = {"typed@example.com", "typed pw", ""};
    line.Send(login);
    EXPECT_EQ(poster.all.back().url, "http://relay.test/prog/control_prog.php");
    EXPECT_EQ(poster.all.back().form.at("macaddr"), "?");
    EXPECT_EQ(poster.all.back().form.at("email"), "typed@example.com");
    EXPECT_EQ(relaysim::UndoPasswordTransform(poster.all.back().form.at("password"), key), "typed pw");
    line.CancelAll();
    EXPECT_TRUE(line.Idle());

    // Without an address nothing is posted: the caller hears why.
    line.SetRelayUrl("");
    got.clear();
    line.Send(call(RelayRequest::Poll));
    EXPECT_EQ(poster.all.size(), 4u);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "error " + RelayLine::MissingAddress(RelayRequest::Poll));
}

// A slow relay must not gather the sequencer's re-sends: bytes already
// waiting go out once. Typed texts are never merged.
TEST_F(LineFixture, ReSendsOfWaitingBytesAreNotQueuedTwice) {
    auto call = [](RelayRequest kind, std::string hex, bool resend) {
        RelayLine::Call c;
        c.kind = kind;
        c.hex = std::move(hex);
        c.resend = resend;
        return c;
    };
    line.Send(call(RelayRequest::Data, "AA", true));  // on its way
    line.Send(call(RelayRequest::Data, "AA", true));  // waits
    line.Send(call(RelayRequest::Data, "AA", true));  // merged with the waiting one
    line.Send(call(RelayRequest::Start, "", false));
    line.Send(call(RelayRequest::Start, "", false));  // merged
    line.Send(call(RelayRequest::Data, "4154", false));
    line.Send(call(RelayRequest::Data, "4154", false));  // typed twice: sent twice
    while (!poster.open.empty()) poster.Answer("P401");
    std::vector<std::string> sent;
    for (const auto& r : poster.all) sent.push_back(r.form.count("db") ? "start" : r.form.at("c"));
    EXPECT_EQ(sent, (std::vector<std::string>{"AA", "AA", "start", "4154", "4154"}));
}

// Before the first request to an address that exposes the password, once a
// run for each such address; none for the others.
TEST_F(LineFixture, ExposedAddressIsReportedOnceBeforeItsFirstRequest) {
    std::vector<std::string> reported;
    line.ExposedAddress = [&](const std::string& url) {
        reported.push_back(url + " after " + std::to_string(poster.all.size()));
    };
    line.SetAccountUrl("http://127.0.0.1:8080/prog/control_prog.php");
    for (RelayRequest kind : {RelayRequest::Login, RelayRequest::Poll, RelayRequest::Poll, RelayRequest::Login}) {
        RelayLine::Call c;
        c.kind = kind;
        line.Send(c);
        poster.Answer("P204");
    }
    line.SetRelayUrl("https://relay.test/prog/control_prog.php/");
    RelayLine::Call poll;
    poll.kind = RelayRequest::Poll;
    line.Send(poll);
    poster.Answer("P204");
    EXPECT_EQ(reported, (std::vector<std::string>{"http://relay.test/prog/control_prog.php/ after 1"}));
    EXPECT_EQ(poster.all.size(), 5u);
}

TEST_F(LineFixture, LogLinesMaskThePassword) {
    RelayLine::Call data;
    data.kind = RelayRequest::Data;
    data.hex = "02041001E916";
    data.txCel = [] { return 110; };
    line.Send(data);
    poster.Answer("P401");
    RelayLine::Call poll;
    poll.kind = RelayRequest::Poll;
    line.Send(poll);
    poster.Fail("down");
    const std::string fields = "v=3,email=user@example.com,password=********,macaddr=00:11";
    EXPECT_EQ(log, (std::vector<std::string>{"HTTP" + fields + ",c=02041001E916,myown=4242 data:02041001E916 TXcel:110",
                                             "SEND Ok./RX:P401 TXcel:110", "Start HTTP" + fields + ",myown=4242",
                                             "ERROR: down"}));
}

// ---------------------------------------------------------------- the configurator's relay

struct RelayFixture : LineFixture {
    Configurator form{"\\software\\GSM\\test"};
    ConfigImage image;
    RecordingView view;
    DeviceLink link{form, image.Bytes(), view};
    Relay& relay = link.Internet();
    std::vector<Bytes> intake;
    void SetUp() override {
        LineFixture::SetUp();
        form.ConnectionType = DeviceContext::kInternet;
        relay.SetLine(&line);
    }
    // Ticks of HTTPrx; the ticks (1-based) on which a poll went out.
    std::vector<int> Polls(int ticks) {
        std::vector<int> at;
        for (int t = 1; t <= ticks; ++t) {
            const size_t before = poster.all.size();
            relay.PollRelay();
            if (poster.all.size() != before) {
                at.push_back(t);
                poster.Answer("P204");
            }
        }
        return at;
    }
};

TEST_F(RelayFixture, PollSchedule) {
    struct Case {
        const char* what;
        int txCel;
        bool linkOpen;
        int countdown;
        int ticks;
        std::vector<int> polls;
    };
    const std::vector<Case> cases = {
        // 100, 200, 300, 500, 700, 900, 1300, 2300 and 4800 ms after a send;
        // then every 2.6 s while the link is open.
        {"sequence running", 110, true, 50, 110, {1, 2, 3, 5, 7, 9, 13, 23, 48, 74, 100}},
        // The link idle: only the pass through 2.
        {"idle, link open", 0, true, 50, 80, {48, 74}},
        // Closed: the countdown reloads to 300.
        {"idle, link closed", 0, false, 50, 400, {48, 348}},
        {"nothing sent yet", 110, true, 0, 60, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link.Engine().SetTxCel(c.txCel);
        link.Engine().SetLinkOpen(c.linkOpen);
        relay.SetPollCountdown(c.countdown);
        EXPECT_EQ(Polls(c.ticks), c.polls);
    }
    // Outside "Internet" mode the timer switches itself off.
    relay.HttpRx().SetEnabled(true);
    form.ConnectionType = DeviceContext::kUsb;
    relay.PollRelay();
    EXPECT_FALSE(relay.HttpRx().Enabled());
}

TEST_F(RelayFixture, SendStampsTheTimeAndStartsTheCountdown) {
    std::string shown;
    Connection c = relay.DataRequest().Connect([&](const std::string& hex) { shown = hex; });
    link.Engine().SendRequest(BuildFrame(link.Engine().TxBuffer(), 0x02, 0x04, 0x10, 0x01));
    EXPECT_EQ(shown, "02041001E916");
    EXPECT_EQ(poster.all.back().form.at("c"), "02041001E916");
    EXPECT_EQ(relay.PollCountdown(), 50);
    EXPECT_NEAR(double(relay.LastSendTime()), double(MillisecondsSinceMidnight()), 1000.0);
    // A failure is shown once, however often it repeats, until a success.
    for (int i = 0; i < 3; ++i) {
        relay.SendTyped(Bytes{'A', 'T', '\r'});
        poster.Fail("relay.test: Connection refused");
    }
    EXPECT_EQ(std::count(view.messages.begin(), view.messages.end(), "relay.test: Connection refused"), 1);
    EXPECT_EQ(relay.LastError(), "relay.test: Connection refused");
    poster.Answer("P401");
    relay.SendTyped(Bytes{'A', 'T', '\r'});
    poster.Fail("relay.test: Connection refused");
    EXPECT_EQ(std::count(view.messages.begin(), view.messages.end(), "relay.test: Connection refused"), 2);
}

TEST_F(RelayFixture, PollReplyRules) {
    std::vector<std::string> labels, pings;
    Connection a = relay.RxLabel().Connect([&](const std::string& t) { labels.push_back(t); });
    Connection b = relay.PingLabel().Connect([&](const std::string& t) { pings.push_back(t); });
    Connection d = relay.Answer().Connect([&](const Bytes& bytes) { intake.push_back(bytes); });
    // An identity read waits for its six-byte answer.
    link.Engine().SetLinkOpen(true);
    link.Identify().StartIdentity();
    link.Engine().SetRxCount(3);  // stale bytes: the answer fills the buffer from its start
    const int state = link.TxCel();
    ASSERT_NE(state, 0);

    const std::string pad(32, '0');
    relay.TakePollReply("P204");
    relay.TakePollReply("AES=" + pad + "77");
    EXPECT_EQ(line.Key(), 77u);
    relay.TakePollReply("AES=" + pad + "7x7");  // not a number: the key stays
    EXPECT_EQ(line.Key(), 77u);
    relay.TakePollReply("P400");  // no bytes: nothing reaches the handler
    EXPECT_TRUE(intake.empty());
    EXPECT_TRUE(pings.empty());
    EXPECT_EQ(labels, (std::vector<std::string>{"HTTP rx: P204", "HTTP rx: AES=", "HTTP rx: AES=", "HTTP rx: P400"}));

    // Twelve hex digits: six bytes, checked as a six-byte frame. A damaged
    // check pair is dropped; the version answer is taken.
    auto answer = [&](uint8_t check) {
        TxBufferArray tx{};
        BuildFrame(tx, kAnswerMark, 0x00, link.Engine().TxBuffer()[2], 93);
        tx[5] = uint8_t(tx[5] + check);
        return Bytes(tx.begin(), tx.begin() + 6);
    };
    relay.TakePollReply("P400" + BytesToHex(answer(1)));
    EXPECT_EQ(link.TxCel(), state);
    EXPECT_EQ(link.Engine().RxCount(), 0);
    relay.TakePollReply("P400" + BytesToHex(answer(0)));
    ASSERT_EQ(intake.size(), 2u);
    EXPECT_EQ(intake[1], answer(0));
    EXPECT_EQ(form.DeviceVersion, 93);
    EXPECT_NE(link.TxCel(), state);
    ASSERT_EQ(pings.size(), 2u);
    EXPECT_TRUE(pings[0].starts_with("ping:") && pings[0].ends_with("mSec")) << pings[0];
    EXPECT_EQ(relay.PollReply(), "P400" + BytesToHex(answer(0)));
}

}  // namespace
}  // namespace morvane
