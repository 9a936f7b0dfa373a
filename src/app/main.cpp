#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvaro"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kelvaro"));
    window.setCentralWidget(new QLabel(QStringLiteral("Kelvaro")));
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
