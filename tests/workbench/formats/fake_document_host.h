// A DocumentHost for tests: answers the questions from a script and records
// every message, question and window operation.
#pragma once
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "document/document_host.h"

struct FakeDocumentHost : DocumentHost {
    struct Shown {
        MessageIcon icon;
        std::string title;
        std::string text;
    };
    std::vector<Shown> messages;
    std::vector<std::string> questions;  // titles, in the order asked
    std::deque<bool> answers;            // Yes/No answers; Yes when none are left
    std::vector<FileDialogRequest> dialogs;
    std::vector<bool> dialogFolderExisted;  // whether each dialog's folder was there while it showed
    FileDialogAnswer dialogAnswer;
    std::string title = "Untitled1";
    std::vector<std::string> recentFiles;
    int viewersCreated = 0, emptyViewersCreated = 0, viewsApplied = 0, viewResets = 0;
    int statusClears = 0, windowCloses = 0;
    DocumentView lastView;
    DocumentView viewerView;  // what the viewer shows, taken on save

    void showMessage(MessageIcon icon, const std::string& t, const std::string& text) override {
        messages.push_back({icon, t, text});
    }
    bool askYesNo(MessageIcon, const std::string& t, const std::string&) override {
        questions.push_back(t);
        if (answers.empty()) return true;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    FileDialogAnswer askSaveFile(const FileDialogRequest& request) override {
        dialogs.push_back(request);
        std::error_code ec;
        dialogFolderExisted.push_back(std::filesystem::is_directory(request.folder, ec));
        return dialogAnswer;
    }
    std::string windowTitle() const override { return title; }
    void setWindowTitle(const std::string& t) override { title = t; }
    bool hasViewer() const override { return viewersCreated + emptyViewersCreated > 0; }
    void createViewer() override { ++viewersCreated; }
    void createViewerEmpty() override { ++emptyViewersCreated; }
    void applyView(const DocumentView& view) override {
        ++viewsApplied;
        lastView = view;
    }
    void captureView(DocumentData&, DocumentView& view) override { view = viewerView; }
    void resetView() override { ++viewResets; }
    void addRecentFile(const std::string& path) override { recentFiles.push_back(path); }
    void removeRecentFile(const std::string& path) override {
        std::erase(recentFiles, path);
        removedRecent.push_back(path);
    }
    void clearStatusCounts() override { ++statusClears; }
    void closeWindow() override { ++windowCloses; }

    std::vector<std::string> removedRecent;

    std::string lastMessage() const { return messages.empty() ? std::string() : messages.back().text; }
};
