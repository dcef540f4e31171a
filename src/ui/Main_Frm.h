#pragma once

#include <QMainWindow>

// The editor's one window.
class Main_Frm : public QMainWindow {
    Q_OBJECT
public:
    explicit Main_Frm(QWidget* parent = nullptr);
};
