// The About page: the information text from "quorin_web.rtf" in the current folder, else from
// the installed data folder.
#pragma once

#include <QWidget>

class QTextBrowser;

class AboutPage : public QWidget {
    Q_OBJECT

public:
    explicit AboutPage(QWidget* parent);

    QTextBrowser* RichEdit1 = nullptr;

    // Shows the text of the first file found; without one the page stays empty.
    void loadAboutText();
};
