// System facts with scripted disks, boot time, Wi-Fi tools and connection attempts.
#include <QTcpServer>
#include <gtest/gtest.h>

#include "fixture.h"
#include "internal.h"
#include "zuvo_test/fake_http.h"
#include "zuvo_test/fake_program_runner.h"

namespace quenlo::test {
namespace {

using zuvo::platform::ProgramOutcome;

class QuenloFacts : public QuickTest {};

TEST_F(QuenloFacts, DiskLinesRoundHalfToEven) {
    std::map<QString, Usage> usage = {
        {"/", {1500000000, 499999999, 2500000000, 47.5}},
        {"/home", {3500000000000, 1500000000, 3498500000000, 46.5}},
    };
    make([&](Options& o) {
        o.facilities.partitions = [] {
            return std::vector<Partition>{{"/dev/sda1", "/", "ext4", "rw,relatime"},
                                          {"/dev/sr0", "/media/cd", "iso9660", "ro,cdrom"},
                                          {"/dev/sdb1", "/mnt/card", "", "rw"},
                                          {"/dev/sdc1", "/mnt/gone", "ext4", "rw"},
                                          {"/dev/sda2", "/home", "ext4", "rw"}};
        };
        o.facilities.usage = [usage](const QString& mount) {
            const auto it = usage.find(mount);
            if (it == usage.end()) throw std::runtime_error("unreadable");
            return it->second;
        };
    });
    EXPECT_EQ(ask("disk space"),
              "💽 Disk:\n• /dev/sda1 0/2 GB (48% full, 2 GB free)\n• /dev/sda2 2/3500 GB (46% full, 3498 GB free)");
    make([](Options& o) {
        o.facilities.partitions = [] { return std::vector<Partition>{{"/dev/sr0", "/media/cd", "udf", "ro,cdrom"}}; };
    });
    EXPECT_EQ(ask("kitni storage"), "💽 Disk:\n");
    zuvo::test::LogCapture log;
    make([](Options& o) { o.facilities.partitions = []() -> std::vector<Partition> { throw std::runtime_error("no mounts"); }; });
    EXPECT_EQ(ask("drive status"), "<none>");
    EXPECT_TRUE(log.lines().contains("[QUICK] f_disk error: no mounts"));
}

TEST_F(QuenloFacts, Uptime) {
    sys.boot = clock.wall() - 3725.8;
    EXPECT_EQ(ask("uptime"), "⏲️ PC 1h 2m 5s se chal raha hai.");
    EXPECT_EQ(ask("pc kab se chal raha hai"), "⏲️ PC 1h 2m 5s se chal raha hai.");
    sys.failing.insert("boot_time");
    zuvo::test::LogCapture log;
    EXPECT_EQ(ask("uptime"), "<none>");
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().value(0).startsWith("[QUICK] f_uptime error: "));
}

const char* NETSH =
    "\r\nThere is 1 interface on the system:\r\n\r\n"
    "    Name                   : Wi-Fi\r\n"
    "    Description            : Intel(R) Wi-Fi 6 AX201 160MHz\r\n"
    "    State                  : connected\r\n"
    "    BSSID                  : 11:22:33:44:55:66\r\n"
    "    SSID                   : HomeNet 5G\r\n"
    "    Network type           : Infrastructure\r\n"
    "    Radio type             : 802.11ac\r\n"
    "    Receive rate (Mbps)    : 866.7\r\n"
    "    Transmit rate (Mbps)   : 433\r\n"
    "    Signal                 : 92%\r\n"
    "    Profile                : HomeNet 5G\r\n";

TEST_F(QuenloFacts, WifiFromNetshText) {
    make([](Options& o) { o.facilities.wifi_netsh = true; });
    runner.script("netsh", {"wlan", "show", "interfaces"}, zuvo::platform::program_ok(NETSH));
    EXPECT_EQ(ask("wifi info"), "📶 WiFi: HomeNet 5G | Signal: 92% | Speed: 866.7 Mbps | Band: 802.11ac");
    ASSERT_FALSE(runner.calls().empty());
    EXPECT_EQ(runner.calls().back().program, "netsh");
    EXPECT_EQ(runner.calls().back().timeout_ms, 6000);

    QByteArray no_rate(NETSH);
    no_rate.replace("    Receive rate (Mbps)    : 866.7\r\n", "");
    ProgramOutcome odd = zuvo::platform::program_failed(1);
    odd.out = no_rate;  // a non-zero exit is read all the same
    zuvo::platform::FakeProgramRunner r2;
    r2.script("netsh", {}, odd);
    make([&](Options& o) {
        o.facilities.wifi_netsh = true;
        o.facilities.runner = &r2;
    });
    EXPECT_EQ(ask("kaun sa wifi"), "📶 WiFi: HomeNet 5G | Signal: 92% | Speed: ? Mbps | Band: 802.11ac");

    zuvo::platform::FakeProgramRunner r3;
    r3.script("netsh", {}, zuvo::platform::program_ok("There is no wireless interface on the system.\r\n"));
    make([&](Options& o) {
        o.facilities.wifi_netsh = true;
        o.facilities.runner = &r3;
    });
    EXPECT_EQ(ask("wifi status"), "📶 WiFi connected nahi hai.");

    zuvo::platform::FakeProgramRunner missing, slow;
    ProgramOutcome late = zuvo::platform::program_ok(NETSH);
    late.timed_out = true;
    slow.script("netsh", {}, late);
    for (auto* r : {&missing, &slow}) {
        make([&](Options& o) {
            o.facilities.wifi_netsh = true;
            o.facilities.runner = r;
        });
        EXPECT_EQ(ask("wi-fi signal"), "WiFi info nahi mili.");
    }
}

TEST_F(QuenloFacts, WifiFromNmcli) {
    runner.script("nmcli", {}, zuvo::platform::program_ok(" :Other:40:54 Mbit/s:2412 MHz\n*:Home\\:Net:72:270 Mbit/s:5180 MHz\n"));
    EXPECT_EQ(ask("wifi info"), "📶 WiFi: Home:Net | Signal: 72% | Speed: 270 Mbps | Band: 5 GHz");
    EXPECT_EQ(runner.calls().back().args.mid(0, 3), QStringList({"-t", "-f", "IN-USE,SSID,SIGNAL,RATE,FREQ"}));
    zuvo::platform::FakeProgramRunner idle, absent;
    idle.script("nmcli", {}, zuvo::platform::program_ok(" :Other:40:54 Mbit/s:2412 MHz\n"));
    make([&](Options& o) { o.facilities.runner = &idle; });
    EXPECT_EQ(ask("wifi info"), "📶 WiFi connected nahi hai.");
    make([&](Options& o) { o.facilities.runner = &absent; });
    EXPECT_EQ(ask("wifi info"), "WiFi info nahi mili.");
}

// A local port nobody listens on.
int closed_port() {
    for (;;) {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        const int p = s.serverPort();
        if (zuvo::test::port_is_clean(p)) return p;
    }
}

TEST_F(QuenloFacts, PingTriesTheWebPortsInTurn) {
    QTcpServer open;
    do {
        open.close();
        ASSERT_TRUE(open.listen(QHostAddress::LocalHost, 0));
    } while (!zuvo::test::port_is_clean(open.serverPort()));
    const int refused = closed_port();
    home().write(".ovix/config.json", QStringLiteral(R"({"quick_ping_ports": [%1, %2]})").arg(refused).arg(open.serverPort()).toUtf8());
    make([](Options& o) { o.facilities.connect = default_connect; });
    const QString up = ask("ping 127.0.0.1");
    EXPECT_TRUE(QRegularExpression("^🟢 127\\.0\\.0\\.1 chal raha hai — \\d+ ms$").match(up).hasMatch()) << up.toStdString();
    EXPECT_TRUE(ask("ping LocalHost").startsWith("🟢 LocalHost chal raha hai — ")) << "the host as typed";
    home().write(".ovix/config.json", QStringLiteral(R"({"quick_ping_ports": [%1]})").arg(refused).toUtf8());
    EXPECT_EQ(ask("ping 127.0.0.1"), "🔴 127.0.0.1 reach nahi ho raha.");
}

TEST_F(QuenloFacts, PingNamesAndDns) {
    std::vector<std::pair<QString, int>> tried;
    make([&](Options& o) {
        o.facilities.connect = [&](const QString& host, int port, double timeout) {
            EXPECT_EQ(timeout, 5.0);
            tried.emplace_back(host, port);
            return host == "nowhere.example" ? Reach::NoAddress : Reach::Failed;
        };
    });
    EXPECT_EQ(ask("ping nowhere.example"), "🔴 nowhere.example ka address (DNS) nahi mila.");
    ASSERT_EQ(tried.size(), 1u) << "port 80 is not tried after a failed name lookup";
    EXPECT_EQ(tried[0], std::make_pair(QString("nowhere.example"), 443));
    EXPECT_EQ(ask("is Example.com down"), "🔴 Example.com reach nahi ho raha.");
    EXPECT_EQ(tried.back(), std::make_pair(QString("Example.com"), 80));
    EXPECT_EQ(call("f_ping", G("host", Opt(" https://site.example/path "))), "🔴 site.example reach nahi ho raha.");
    tried.clear();
    for (const char* bad : {"", "bad host", "evil;rm", "https://"})
        EXPECT_EQ(call("f_ping", G("host", Opt(bad))), QString()) << bad;
    EXPECT_TRUE(tried.empty());
}

}  // namespace
}  // namespace quenlo::test
