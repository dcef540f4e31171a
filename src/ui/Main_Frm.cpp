#include "ui/Main_Frm.h"

Main_Frm::Main_Frm(QWidget* parent) : QMainWindow(parent) { setWindowTitle("Tessivane"); }
