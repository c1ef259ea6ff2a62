// The port settings file: parsing, writing, and the defaults that a
// missing or damaged file stands for.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "link/port_settings.h"

namespace {

using comms::PortSettings;
using comms::Transport;

// Runs each text through the parser and, where it is accepted, through the writer and the parser
// again. The limits are tested one step outside: port 65536 and time-out 3600001 are refused. A
// key that is absent keeps its default, so "timeout=250" still gives port 7540.
TEST(PortSettings, ParsesWhatItWritesAndRefusesDamage) {
  struct Row {
    const char* name;
    const char* text;
    // Where this is false the three values after it are fillers that no check reads.
    bool ok;
    Transport transport;
    uint16_t port;
    uint32_t timeout;
  };
  constexpr Row ROWS[] = {
      {"empty means defaults", "", true, Transport::BuiltIn, 7540, 3000},
      {"tcp", "transport=tcp\nhost=localhost\nport=9000\n", true, Transport::Tcp, 9000, 3000},
      {"blanks, comments, CR LF", "# mine\r\n  transport = unix \r\n\r\ntimeout=250\r\n", true,
       Transport::Unix, 7540, 250},
      {"unknown transport", "transport=serial\n", false, {}, 0, 0},
      {"unknown key", "baud=9600\n", false, {}, 0, 0},
      {"no equals sign", "transport\n", false, {}, 0, 0},
      {"port out of range", "port=65536\n", false, {}, 0, 0},
      {"port zero with tcp", "transport=tcp\nport=0\n", false, {}, 0, 0},
      {"port not a number", "port=12a\n", false, {}, 0, 0},
      {"time-out zero", "timeout=0\n", false, {}, 0, 0},
      {"time-out too long", "timeout=3600001\n", false, {}, 0, 0},
      {"negative time-out", "timeout=-5\n", false, {}, 0, 0},
      {"no minimum rate", "min_rate=0\n", true, Transport::BuiltIn, 7540, 3000},
      {"negative minimum rate", "min_rate=-1\n", false, {}, 0, 0},
      {"blank in host", "transport=tcp\nhost=a b\n", false, {}, 0, 0},
      {"empty socket path", "transport=unix\nsocket=\n", false, {}, 0, 0},
  };
  for (const Row& row : ROWS) {
    const auto parsed = comms::ParsePortSettings(row.text);
    // An ASSERT, because the lines below look into the result; a wrong outcome ends the test at
    // this row.
    ASSERT_EQ(parsed.has_value(), row.ok) << row.name;
    if (!parsed) continue;
    EXPECT_EQ(parsed->transport, row.transport) << row.name;
    EXPECT_EQ(parsed->tcp_port, row.port) << row.name;
    EXPECT_EQ(parsed->timeout_ms, row.timeout) << row.name;
    // Both sides are optionals, so a written text that failed to parse would be empty and unequal
    // to `parsed`.
    EXPECT_EQ(comms::ParsePortSettings(comms::FormatPortSettings(*parsed)), parsed) << row.name;
  }
}

TEST(PortSettings, CardFilesSurviveAWriteAndAReadAsTheyWere) {
  // Each path is hard on a key=value line in its own way: blanks at the ends that trimming would
  // eat, an equals sign inside the value, quotes that could be mistaken for quoting, and bytes
  // that are not UTF-8.
  const char* const paths[] = {
      "/home/me/cards/epsxe000.mcr",
      "/home/me/my cards/slot=1 (copy).gme",
      " leading and trailing blanks.vmp\t",
      "\"quoted\".mcd",
      "\"",
      "ends with a quote\"",
      "relative/card.mcr",
      "\x83\x81\x83\x82\x83\x8a.mcr", // Shift-JIS bytes in a file name
  };
  for (const char* path : paths) {
    PortSettings s;
    // The two slots get different paths, so a writer or reader that mixed them up would be caught.
    // The prefix also moves a leading blank or quote into the middle of the value.
    s.card_paths = {path, std::string("second ") + path};
    const std::string text = comms::FormatPortSettings(s);
    const auto read = comms::ReadPortSettingsText(text);
    ASSERT_TRUE(read) << path << ": " << read.Failure().Message();
    EXPECT_EQ(read->card_paths, s.card_paths) << text;
  }
  // Written by hand: blanks around the '=' go, an empty value is the demo card.
  const auto hand = comms::ReadPortSettingsText("card0 = /a b/c.mcr \ncard1=\n");
  ASSERT_TRUE(hand);
  // The blank before the line end goes as well, while the one inside the path stays.
  EXPECT_EQ(hand->card_paths[0], "/a b/c.mcr");
  EXPECT_EQ(hand->card_paths[1], "");

  PortSettings bad;
  bad.card_paths[1] = "two\nlines.mcr";
  // ValidatePortSettings returns what is wrong, so true means refused and false means accepted. A
  // line break is refused because it would split the entry into two lines of the file.
  EXPECT_TRUE(comms::ValidatePortSettings(bad));
  bad.card_paths[1] = std::string(comms::MAX_CARD_PATH + 1, 'x');
  EXPECT_TRUE(comms::ValidatePortSettings(bad));
  // Exactly MAX_CARD_PATH characters in both slots is still accepted; one more was refused just
  // above.
  bad.card_paths[1] = std::string(comms::MAX_CARD_PATH, 'x');
  bad.card_paths[0] = std::string(comms::MAX_CARD_PATH, 'y');
  EXPECT_FALSE(comms::ValidatePortSettings(bad));
  bad.transport = Transport::Unix;
  bad.socket_path = std::string(107, 's');
  bad.host = std::string(253, 'h');
  // The reader refuses a file over 4096 bytes, so settings that pass validation must not be
  // written longer than that. A new key or a larger path limit has to keep this sum within bounds.
  EXPECT_LE(comms::FormatPortSettings(bad).size(), 4096u) << "the longest paths fit the settings file";
}

// Text that cannot be read as a key or value of the right form gives BadFormat; a value that reads
// well but cannot be used gives BadValue. So port 65536 is the first kind and port 0 with tcp the
// second.
TEST(PortSettings, DamageNamesTheLineAndWhatIsWrongOnIt) {
  struct Row {
    const char* text;
    base::ErrorCode code;
    const char* message;
  };
  const Row ROWS[] = {
      {"transport=tcp\nhost=localhost\nbaud=9600\n", base::ErrorCode::BadFormat,
       "line 3: expected a key transport, host, port, socket, timeout, min_rate, card0, card1 or history, "
       "found "
       "\"baud\""},
      {"# mine\r\n\r\ntransport\r\n", base::ErrorCode::BadFormat,
       "line 3: expected key=value, found \"transport\""},
      {"transport=serial", base::ErrorCode::BadFormat,
       "line 1: expected transport builtin, tcp or unix, found \"serial\""},
      {"timeout=100\nport=65536\n", base::ErrorCode::BadFormat,
       "line 2: expected a port number up to 65535, found \"65536\""},
      {"timeout=-5", base::ErrorCode::BadFormat, "line 1: expected a time-out in milliseconds, found \"-5\""},
      {"\x01\x02garbage", base::ErrorCode::BadFormat, "line 1: expected key=value, found \"??garbage\""},
      {"port=0\ntimeout=250\ntransport=tcp\n", base::ErrorCode::BadValue,
       "line 1: the TCP port must be 1 to 65535"},
      {"timeout=0\ntimeout=0\n", base::ErrorCode::BadValue,
       "line 2: the time-out must be 1 to 3600000 milliseconds"},
      {"transport=unix\n\nsocket=\n", base::ErrorCode::BadValue,
       "line 3: the socket path must be 1 to 107 characters"},
  };
  for (const Row& row : ROWS) {
    const auto read = comms::ReadPortSettingsText(row.text);
    ASSERT_FALSE(read.Ok()) << row.message;
    EXPECT_EQ(read.Failure().Code(), row.code) << row.message;
    EXPECT_EQ(read.Failure().Message(), row.message);
  }
}

// Gives each test an empty configuration folder and puts the environment back afterwards, so that
// other tests in the process find XDG_CONFIG_HOME as it was.
class PortSettingsFile : public ::testing::Test {
protected:
  void SetUp() override {
    m_folder = std::filesystem::temp_directory_path() /
               ("portsettings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(m_folder);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    m_old = old ? old : "";
    // Kept apart from the text, since a variable set to nothing and one not set at all both leave
    // m_old empty but are restored differently.
    m_had_old = old != nullptr;
    setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
  }
  void TearDown() override {
    if (m_had_old)
      setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(m_folder);
  }
  std::filesystem::path m_folder;
  std::string m_old;
  bool m_had_old = false;
};

TEST_F(PortSettingsFile, LivesUnderTheConfigurationFolderAndSurvivesDamage) {
  const std::string path = comms::PortSettingsPath();
  EXPECT_EQ(path, (m_folder / "consolesuite" / "comms.conf").string());
  EXPECT_EQ(comms::LoadPortSettings(), PortSettings{}) << "missing file";

  PortSettings s;
  s.transport = Transport::Tcp;
  s.host = "127.0.0.1";
  s.tcp_port = 12345;
  // The values differ from the defaults (777 against 3000, 12345 against 7540), so the comparison
  // below cannot pass on a file that was never read.
  s.timeout_ms = 777;
  const base::Status saved = comms::SavePortSettings(s);
  ASSERT_TRUE(saved) << saved.Failure().Message();
  EXPECT_EQ(comms::LoadPortSettings(), s);

  EXPECT_FALSE(comms::LoadPortSettingsChecked().damage) << "a good file";

  // The last text has a good first line and breaks off in the second, yet nothing of it is kept.
  // In the second text the escape ends before the g; a letter from a to f there would become part
  // of the number.
  for (const char* damage : {"transport=tcp\nport=99999\n", "\x01\x02garbage", "port=7540\nport"}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damage;
    // LoadPortSettings gives the defaults without a word; only the checked form also says that the
    // file was damaged.
    EXPECT_EQ(comms::LoadPortSettings(), PortSettings{}) << damage;
    const comms::LoadedPortSettings loaded = comms::LoadPortSettingsChecked();
    EXPECT_EQ(loaded.settings, PortSettings{}) << damage;
    ASSERT_TRUE(loaded.damage) << damage;
    EXPECT_TRUE(loaded.damage->Message().starts_with(path + ": line ")) << loaded.damage->Message();
  }

  // Invalid settings are refused and the file stays as it was.
  std::ofstream(path, std::ios::trunc) << comms::FormatPortSettings(s);
  s.timeout_ms = 0;
  const base::Status refused = comms::SavePortSettings(s);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Failure().Code(), base::ErrorCode::BadValue);
  EXPECT_NE(refused.Failure().Message().find("time-out"), std::string::npos);
  // Still 777 from the file written just before, so the refusal came before the file was touched.
  EXPECT_EQ(comms::LoadPortSettings().timeout_ms, 777u);
}

TEST_F(PortSettingsFile, SaysWhyAFileCannotBeReadAndIsQuietWhenThereIsNone) {
  const std::string path = comms::PortSettingsPath();
  EXPECT_FALSE(comms::LoadPortSettingsChecked().damage) << "no folder, no file";

  // Also makes the parent folder, which the write further down needs; remove() takes away only the
  // last, empty folder.
  std::filesystem::create_directories(path); // a folder where the file belongs
  comms::LoadedPortSettings loaded = comms::LoadPortSettingsChecked();
  EXPECT_EQ(loaded.settings, PortSettings{});
  ASSERT_TRUE(loaded.damage);
  EXPECT_EQ(loaded.damage->Code(), base::ErrorCode::Io);
  EXPECT_NE(loaded.damage->Message().find(path), std::string::npos) << loaded.damage->Message();
  std::filesystem::remove(path);

  // One byte over the limit. The content is a single comment line, harmless in itself, so only its
  // size can be the reason for the refusal.
  std::ofstream(path, std::ios::binary) << std::string(4097, '#');
  loaded = comms::LoadPortSettingsChecked();
  EXPECT_EQ(loaded.settings, PortSettings{});
  ASSERT_TRUE(loaded.damage);
  EXPECT_EQ(loaded.damage->Code(), base::ErrorCode::TooLarge);
  EXPECT_EQ(loaded.damage->Message(), path + ": a settings file holds at most 4096 bytes, this one has 4097");
}

} // namespace
