// CSHA256 against Qt's SHA-256 on a short text (a DNI or a password) and on a long one.
#include <QCryptographicHash>
#include <QString>
#include <benchmark/benchmark.h>

#include "CSHA256.h"

namespace {

QString Texto(qsizetype longitud)
{
    QString texto(longitud, Qt::Uninitialized);
    for (qsizetype i = 0; i < longitud; ++i)
        texto[i] = QChar(int((i * 131 + 7) % 256));
    return texto;
}

void CSHA256_Texto(benchmark::State& estado)
{
    const QString texto = Texto(estado.range(0));
    const marbel::CSHA256 sha;
    for (auto _ : estado)
        benchmark::DoNotOptimize(sha.SHA256(texto));
    estado.SetBytesProcessed(estado.iterations() * estado.range(0));
}

// Qt on bytes already in Latin-1: the raw speed of its digest.
void Qt_Bytes(benchmark::State& estado)
{
    const QByteArray bytes = Texto(estado.range(0)).toLatin1();
    for (auto _ : estado)
        benchmark::DoNotOptimize(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    estado.SetBytesProcessed(estado.iterations() * estado.range(0));
}

// Qt on the same text as CSHA256, converted to Latin-1 first: the like-for-like job.
void Qt_Texto(benchmark::State& estado)
{
    const QString texto = Texto(estado.range(0));
    for (auto _ : estado)
        benchmark::DoNotOptimize(QString::fromLatin1(
            QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Sha256).toHex()));
    estado.SetBytesProcessed(estado.iterations() * estado.range(0));
}

} // namespace

BENCHMARK(CSHA256_Texto)->Arg(16)->Arg(1 << 20);
BENCHMARK(Qt_Bytes)->Arg(16)->Arg(1 << 20);
BENCHMARK(Qt_Texto)->Arg(16)->Arg(1 << 20);

BENCHMARK_MAIN();
