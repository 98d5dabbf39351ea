#include "support/recording_handler.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/temporary_folder.h"

namespace test_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The record file of the test running now; the handler writes nothing when it is unset.
constexpr const char* kRecordVariable = "QUORLINTH_TEST_OPENED";
// The machine's shared-data folders as they were before any test process replaced them, so
// that a test process started from another one starts from the machine's too.
constexpr const char* kMachineDataVariable = "QUORLINTH_TEST_MACHINE_DATA_DIRS";
// The desktop of the test process that made it.
constexpr const char* kDesktopVariable = "QUORLINTH_TEST_DESKTOP";

// Talks on its output as real applications do: a handler must not be given the program's.
constexpr const char* kRecorderScript =
    "# Writes down what it was asked to open, for the test that named the record file.\n"
    "echo \"test recorder: opening $1\"\n"
    "echo \"test recorder: opening $1\" >&2\n"
    "[ -n \"$QUORLINTH_TEST_OPENED\" ] || exit 0\n"
    "printf '%s\\000' \"$1\" >> \"$QUORLINTH_TEST_OPENED\"\n";

std::vector<fs::path> machine_data_folders()
{
    const char* saved = std::getenv(kMachineDataVariable);
    const char* listed = saved ? saved : std::getenv("XDG_DATA_DIRS");
    const std::string list = listed && *listed ? listed : "/usr/local/share/:/usr/share/";
    if (!saved)
        ::setenv(kMachineDataVariable, list.c_str(), 1);
    std::vector<fs::path> folders;
    for (std::size_t from = 0; from <= list.size();) {
        const auto to = std::min(list.find(':', from), list.size());
        if (to > from)
            folders.emplace_back(list.substr(from, to - from));
        from = to + 1;
    }
    return folders;
}

// One argument of an Exec line: quoted, with the characters the quoting reserves escaped, and
// then escaped once more as a string value of the entry.
std::string exec_argument(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        if (c == '\\')
            quoted += "\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

void write_handler(const fs::path& applications, std::string_view id, const fs::path& script, std::string_view field,
                   const std::vector<std::string>& types, std::ofstream& defaults)
{
    std::ofstream entry(applications / id);
    entry << "[Desktop Entry]\nType=Application\nName=Test recorder\nNoDisplay=true\nExec=/bin/sh "
          << exec_argument(script.string()) << ' ' << field << "\nMimeType=";
    for (const auto& type : types) {
        entry << type << ';';
        defaults << type << '=' << id << '\n';
    }
    entry << '\n';
}

// The handlers and, beside them, a view of each of the machine's shared-data folders with
// its applications left out.
void make_desktop(const fs::path& folder)
{
    const fs::path applications = folder / "own" / "applications";
    fs::create_directories(applications);
    const fs::path script = folder / "record.sh";
    std::ofstream(script) << kRecorderScript;

    std::ofstream defaults(applications / "mimeapps.list");
    defaults << "[Default Applications]\n";
    std::vector<std::string> schemes;
    for (const auto scheme : kRecordedSchemes)
        schemes.push_back("x-scheme-handler/" + std::string(scheme));
    write_handler(applications, "quorlinth-test-file-opener.desktop", script, "%f",
                  std::vector<std::string>(kRecordedFileTypes.begin(), kRecordedFileTypes.end()), defaults);
    write_handler(applications, "quorlinth-test-link-opener.desktop", script, "%u", schemes, defaults);

    int index = 0;
    for (const auto& machine : machine_data_folders()) {
        const fs::path view = folder / ("machine-" + std::to_string(index++));
        fs::create_directories(view);
        std::error_code unreadable;
        for (const auto& item : fs::directory_iterator(machine, unreadable))
            if (item.path().filename() != "applications")
                fs::create_symlink(item.path(), view / item.path().filename());
    }
}

void point_environment_at(const fs::path& folder)
{
    // Texts are appended, not built as literal + string: GCC 12 at -O3 warns falsely of overlap there.
    const auto machine_view = [&folder](int index) {
        std::string name = "machine-";
        name += std::to_string(index);
        return folder / name;
    };
    std::string data_folders = (folder / "own").string();
    for (int index = 0; fs::is_directory(machine_view(index)); ++index) {
        data_folders += ':';
        data_folders += machine_view(index).string();
    }
    ::setenv("XDG_DATA_DIRS", data_folders.c_str(), 1);
    // GIO asks the session bus about each launch; with none named and a display present it
    // would start one, which then outlives the test.
    std::string bus = "unix:path=";
    bus += (folder / "no-session-bus").string();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    ::setenv(kDesktopVariable, folder.c_str(), 1);
}

// Made by the first test process and kept until it ends, since GLib reads these folders only
// once. A test process started from it (a death test's) takes the same one: a handler it
// launched may only get going once that process has ended.
void use_process_desktop()
{
    if (const char* inherited = std::getenv(kDesktopVariable);
        inherited && fs::is_directory(fs::path(inherited) / "own")) {
        point_environment_at(inherited);
        return;
    }
    static const TemporaryFolder folder;
    make_desktop(folder.path());
    point_environment_at(folder.path());
}

}  // namespace

RecordingHandler::RecordingHandler(fs::path record) : record_(std::move(record))
{
    static const bool made = (use_process_desktop(), true);
    (void)made;
    environment_.set(kRecordVariable, record_.string());
}

std::vector<std::string> RecordingHandler::opened() const
{
    std::ifstream file(record_, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(file), {});
    std::vector<std::string> targets;
    for (std::size_t from = 0; from < text.size();) {
        const auto end = text.find('\0', from);
        if (end == std::string::npos)
            break;  // still being written
        targets.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return targets;
}

std::vector<std::string> RecordingHandler::wait_for(std::size_t count, const PassTime& pass_time) const
{
    const auto pass = [&](std::chrono::milliseconds duration) {
        if (pass_time)
            pass_time(duration);
        else
            std::this_thread::sleep_for(duration);
    };
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (opened().size() < count && std::chrono::steady_clock::now() < deadline)
        pass(20ms);
    pass(300ms);
    return opened();
}

}  // namespace test_support
