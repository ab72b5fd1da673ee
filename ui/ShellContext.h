#pragma once

#include <QString>

#include <chrono>
#include <filesystem>

#include "Browser.h"
#include "CaptureGuard.h"
#include "FileOps.h"
#include "MessageBoxes.h"

namespace kvx {

// What the windows need from the platform, handed to them at construction.
struct ShellContext {
    std::filesystem::path dataFolder;
    MessageBoxes& messages;
    Browser& browser;
    // The record file's writes go through these; tests make them fail.
    const FileOps* fileOps = &RealFileOps();
    // Why this run may not write the record file at all; empty when it may.
    QString writingRefused{};
    // How long a copied login or password stays on the clipboard before "end"
    // replaces it; tests shorten it.
    std::chrono::milliseconds secretCopyLifetime = std::chrono::seconds(30);
    // Whether windows showing a secret are kept out of screen captures.
    CapturePolicy capture = CapturePolicy::KeepSecretsOut;
};

}  // namespace kvx
