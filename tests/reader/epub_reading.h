// Reading back an EPUB file the reader wrote, with libzip and Qt's XML reader, and checking it
// with epubcheck.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <QFile>
#include <QXmlStreamReader>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace moying::test {

struct EpubEntry {
    std::string name;
    std::string bytes;
    zip_uint16_t method = 0;
};

// Every entry in the order the file holds them; none when the file is no zip archive.
inline std::vector<EpubEntry> ReadEpub(const QString& path) {
    std::vector<EpubEntry> entries;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        ADD_FAILURE() << "no zip archive: " << path.toStdString();
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        EpubEntry entry{stat.name, std::string(stat.size, '\0'), stat.comp_method};
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, entry.bytes.data(), stat.size);
        zip_fclose(file);
        entries.push_back(std::move(entry));
    }
    zip_discard(archive);
    return entries;
}

inline std::string EntryText(const std::vector<EpubEntry>& entries, std::string_view name) {
    for (const EpubEntry& entry : entries) {
        if (entry.name == name) {
            return entry.bytes;
        }
    }
    ADD_FAILURE() << "no entry " << name;
    return {};
}

// (target, label) of each entry of a contents list, in the order listed.
using ContentsList = std::vector<std::pair<std::string, std::string>>;

// The links of the navigation document's table of contents.
inline ContentsList NavigationList(const std::string& nav) {
    ContentsList list;
    QXmlStreamReader xml(QByteArray::fromStdString(nav));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QStringLiteral("a")) {
            std::string target =
                xml.attributes().value(QStringLiteral("href")).toString().toStdString();
            list.emplace_back(std::move(target), xml.readElementText().toStdString());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return list;
}

// The NCX's navigation points, each checked to have the next play order.
inline ContentsList NcxList(const std::string& ncx) {
    ContentsList list;
    QXmlStreamReader xml(QByteArray::fromStdString(ncx));
    std::string label;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QStringLiteral("navPoint")) {
            EXPECT_EQ(xml.attributes().value(QStringLiteral("playOrder")).toInt(),
                      static_cast<int>(list.size()) + 1);
        } else if (xml.name() == QStringLiteral("text")) {
            label = xml.readElementText().toStdString();
        } else if (xml.name() == QStringLiteral("content")) {
            list.emplace_back(
                xml.attributes().value(QStringLiteral("src")).toString().toStdString(), label);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return list;
}

// The documents the package's spine reads, in order.
inline std::vector<std::string> SpineList(const std::string& opf) {
    std::vector<std::pair<std::string, std::string>> manifest;
    std::vector<std::string> spine;
    QXmlStreamReader xml(QByteArray::fromStdString(opf));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QStringLiteral("item")) {
            manifest.emplace_back(
                xml.attributes().value(QStringLiteral("id")).toString().toStdString(),
                xml.attributes().value(QStringLiteral("href")).toString().toStdString());
        } else if (xml.isStartElement() && xml.name() == QStringLiteral("itemref")) {
            const std::string id =
                xml.attributes().value(QStringLiteral("idref")).toString().toStdString();
            for (const auto& [itemId, href] : manifest) {
                if (itemId == id) {
                    spine.push_back(href);
                }
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return spine;
}

// The text of the first element of that name in an XML document.
inline std::string ElementText(const std::string& document, const QString& name) {
    QXmlStreamReader xml(QByteArray::fromStdString(document));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.qualifiedName() == name) {
            return xml.readElementText().toStdString();
        }
    }
    return {};
}

// epubcheck's verdict on a file: passed only without any error or warning.
struct EpubCheckResult {
    bool passed = false;
    std::string output;
};

// Runs through posix_spawn, as QProcess's fork is more than ThreadSanitizer allows in a
// process with threads.
inline EpubCheckResult RunEpubCheck(const QString& path) {
    const std::string java = MOYING_JAVA;
    const std::string jar = MOYING_EPUBCHECK_JAR;
    if (::access(java.c_str(), X_OK) != 0 || ::access(jar.c_str(), R_OK) != 0) {
        return {false, "epubcheck cannot run: java (" + java + ") or " + jar +
                           " is missing; scripts/install-deps.sh installs the epubcheck package"};
    }
    std::string file = QFile::encodeName(path).toStdString();
    // A bound on its heap: several checks may run at once, and a JVM takes a quarter of the
    // machine's memory otherwise.
    std::string heap = "-Xmx512m";
    std::string dashJar = "-jar";
    std::string jarPath = jar;
    std::string strict = "--failonwarnings";
    std::string program = java;
    char* argv[] = {program.data(), heap.data(), dashJar.data(), jarPath.data(),
                    strict.data(),  file.data(), nullptr};
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return {false, "no pipe for epubcheck's output"};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, java.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        return {false, "epubcheck did not start: " + std::string(std::strerror(spawned))};
    }
    std::string output;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    bool finished = false;
    while (std::chrono::steady_clock::now() < end) {
        pollfd ready{pipe[0], POLLIN, 0};
        if (::poll(&ready, 1, 1000) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t count = ::read(pipe[0], buffer, sizeof buffer);
        if (count <= 0) {
            finished = true;
            break;
        }
        output.append(buffer, static_cast<size_t>(count));
    }
    ::close(pipe[0]);
    if (!finished) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const bool passed = finished && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                        output.find("No errors or warnings detected") != std::string::npos;
    return {passed, finished ? output : "epubcheck did not finish: " + output};
}

}  // namespace moying::test
