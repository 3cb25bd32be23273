#pragma once
// Runs the support tool as support staff do, for the tests whose target defines MARBEL_ADMIN.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace marbel::pruebas {

struct ResultadoHerramienta
{
    int codigo = -1; // -1: it did not end, or did not end normally
    QString salida;
    QString errores;
};

inline ResultadoHerramienta EjecutaHerramienta(const QStringList& argumentos, int esperaMs = 120000)
{
    QProcess p;
    p.start(QStringLiteral(MARBEL_ADMIN), argumentos);
    ResultadoHerramienta r;
    if (!p.waitForFinished(esperaMs) || p.exitStatus() != QProcess::NormalExit) return r;
    r.codigo = p.exitCode();
    r.salida = QString::fromUtf8(p.readAllStandardOutput());
    r.errores = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace marbel::pruebas
