// The program's --output on Windows: an existing file is replaced by the
// results (MoveFileExW over it, where msvcrt's rename fails), and an output
// that names the input is refused with the input kept. The program, beside
// this one, is started by CreateProcess.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Beside(const char* name) {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string dir(path, n);
    return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

std::string TempFile(const std::string& name, const std::string& content) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string path = std::string(dir) + "tristim-output-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program run with args, its output and error to a file; the exit code.
DWORD Tristim(const std::vector<std::string>& args, std::string* printed) {
    const std::string log = TempFile("log.txt", "");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string program = Beside("tristim.exe");
    std::string line = "\"" + program + "\"";
    for (const std::string& a : args) line += " \"" + a + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi{};
    SetEnvironmentVariableA("TRISTIM_SHARED_BLOCK", "private");
    const BOOL started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(out);
    EXPECT_TRUE(started) << "CreateProcess failed: " << GetLastError();
    DWORD code = 255;
    if (started) {
        WaitForSingleObject(pi.hProcess, 60000);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    *printed = ReadAll(log);
    DeleteFileA(log.c_str());
    return code;
}

std::string Measurements() {
    std::string text = "nm,a,b\n";
    for (int nm = 380; nm <= 780; nm += 10) text += std::to_string(nm) + ",0.5,0.25\n";
    return text;
}

TEST(OutputFile, ReplacesAnExistingFile) {
    const std::string input = TempFile("in.csv", Measurements());
    const std::string output = TempFile("results.csv", "old results\n");
    std::string printed;
    EXPECT_EQ(Tristim({"xyz", input, "--observer", "1931", "--illuminant", "D65", "--csv", "--output", output}, &printed),
              0u) << printed;
    const std::string results = ReadAll(output);
    EXPECT_EQ(results.rfind("sample,X,Y,Z,x,y,L*,a*,b*", 0), 0u) << results;
    EXPECT_EQ(results.find("old results"), std::string::npos);
    DeleteFileA(input.c_str());
    DeleteFileA(output.c_str());
}

TEST(OutputFile, NamingTheInputIsRefused) {
    const std::string input = TempFile("same.csv", Measurements());
    std::string printed;
    EXPECT_EQ(Tristim({"xyz", input, "--observer", "1931", "--illuminant", "D65", "--csv", "--output", input}, &printed),
              2u) << printed;
    EXPECT_NE(printed.find("the results would replace it"), std::string::npos) << printed;
    EXPECT_EQ(ReadAll(input), Measurements());
    DeleteFileA(input.c_str());
}

}  // namespace
