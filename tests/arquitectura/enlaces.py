#!/usr/bin/env python3
"""The libraries of Marbel, what each links directly and which heavy dependencies each reaches,
read from CMake's --graphviz output; with --comprueba, exits 1 when a library reaches what its
layer must not: Qt Widgets (or Print Support) below the widget, window and program libraries,
poppler or ZXing outside the office's reader, Qt SQL outside the register.

    enlaces.py FICHERO.dot [--comprueba]
"""
import re
import sys

PESADAS = [("Widgets", "Qt6::Widgets"), ("PrintSupport", "Qt6::PrintSupport"), ("Gui", "Qt6::Gui"),
           ("poppler", "PkgConfig::POPPLER_QT6"), ("ZXing", "ZXing::ZXing"), ("Sql", "Qt6::Sql")]
# Who may reach each heavy dependency.
PERMITIDAS = {
    "Widgets": {"marbel_widgets", "marbel_acceso", "marbel_form", "marbel", "marbel-admin"},
    "PrintSupport": {"marbel_widgets", "marbel_acceso", "marbel_form", "marbel", "marbel-admin"},
    "poppler": {"marbel_lectura", "marbel_registro", "marbel-admin"},
    "ZXing": {"marbel_lectura", "marbel_registro", "marbel-admin"},
    "Sql": {"marbel_registro", "marbel-admin"},
}
# Libraries on Qt Core alone.
NUCLEO = {"marbel_base", "marbel_tabla", "marbel_digest", "marbel_catalog", "marbel_dominio"}


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    texto = open(sys.argv[1], encoding="utf-8").read()
    nodos = {m.group(1): m.group(2) for m in re.finditer(r'"(node\d+)" \[ label = "([^"]+)"', texto)}
    enlaces = {}
    for m in re.finditer(r'"(node\d+)" -> "(node\d+)"', texto):
        enlaces.setdefault(nodos[m.group(1)], set()).add(nodos[m.group(2)])

    def alcanza(nombre):
        vistos, pendientes = set(), [nombre]
        while pendientes:
            for siguiente in enlaces.get(pendientes.pop(), ()):
                if siguiente not in vistos:
                    vistos.add(siguiente)
                    pendientes.append(siguiente)
        return vistos

    bibliotecas = sorted(n for n in set(nodos.values())
                         if (n.startswith("marbel_") and n not in ("marbel_testcommon", "marbel_testnucleo"))
                         or n in ("marbel", "marbel-admin"))
    bibliotecas = [b for b in bibliotecas if b in enlaces]
    fallos = []
    for b in bibliotecas:
        directas = sorted(enlaces.get(b, ()))
        alcanzadas = alcanza(b)
        pesadas = [nombre for nombre, objetivo in PESADAS if objetivo in alcanzadas]
        print(f"{b:20} enlaza {', '.join(directas)}")
        print(f"{'':20} alcanza {', '.join(pesadas) or 'Qt Core solamente'}")
        for nombre in pesadas:
            if nombre in PERMITIDAS and b not in PERMITIDAS[nombre]:
                fallos.append(f"{b} alcanza {nombre}")
        if b in NUCLEO and pesadas:
            fallos.append(f"{b} debe enlazar solo Qt Core y alcanza {', '.join(pesadas)}")
    if "--comprueba" in sys.argv:
        if not bibliotecas:
            fallos.append("no hay bibliotecas en el grafo")
        for f in fallos:
            print("FALLO:", f, file=sys.stderr)
        return 1 if fallos else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
