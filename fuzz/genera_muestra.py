#!/usr/bin/env python3
"""Makes the fuzz targets' sample program folder and the seeds that come from the build's.

    fuzz/genera_muestra.py [CARPETA_DEL_PROGRAMA]     (build/marbel by default)

Reads a program folder laid out by the build (its catalog, conf.xml, the sample application and
its templates) and writes:
  fuzz/muestra/           a small program folder: conf.xml and ficheros/ with a few lines of each
                          catalog file, chosen so that calls, offers and post keys still refer to
                          each other; the catalog targets load it;
  fuzz/corpus/catalogo/, fuzz/corpus/carga_catalogo/
                          each sample file behind the byte that picks it, and damaged copies;
  fuzz/corpus/lista_solicitud/, fuzz/corpus/documento/
                          the sample application's list file and document, two templates and
                          damaged copies.
The seeds written by hand beside them are left alone. Run it again when the catalog's layout or
the sample data change.
"""
import io
import os
import sys
import zipfile

FUZZ = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(FUZZ)
DESPLAZAMIENTO = 5  # what unscrambling adds to each byte

# The files of fuzz_catalogo.cpp's loaders, in the order of its table.
CARGADORES = ["F0004", "F0005", "F0003", "F0006", "F0007", "F0008", "F0015", "F0016", "F0010",
              "F0002", "F0014", "F0013", "F0013", "F0012", "F0011", "FicheroTexto.txt"]
# The files of fuzz_carga_catalogo.cpp, in the order of its table.
FICHEROS_CARGA = ["F%04d" % i for i in range(1, 17)] + ["FicheroTexto.txt", "conf.xml"]


def lineas(ruta):
    with open(ruta, "rb") as f:
        return [l for l in f.read().split(b"\r\n") if l]


def descifra(linea):
    return bytes((b + DESPLAZAMIENTO) & 0xFF for b in linea).decode("cp1252", errors="replace")


def escribe(ruta, datos):
    os.makedirs(os.path.dirname(ruta), exist_ok=True)
    with open(ruta, "wb") as f:
        f.write(datos)


def texto(ls):
    return b"".join(l + b"\r\n" for l in ls)


def muestra_catalogo(ficheros):
    """A few lines of each catalog file, keeping the references between them."""
    todas = {n: lineas(os.path.join(ficheros, n + ".enc")) for n in ["F%04d" % i for i in range(1, 17)]}
    m = {}
    for n in ["F0001", "F0002", "F0004", "F0005", "F0006", "F0014", "F0015"]:
        m[n] = todas[n]
    for n in ["F0003", "F0013", "F0016"]:
        m[n] = todas[n][:40]
    m["F0009"] = todas["F0009"][:12]
    m["F0010"] = todas["F0010"][:12]
    codigos = {descifra(l)[:5] for l in m["F0009"] + m["F0010"]}
    # Offers of the calls kept, and two of calls that are not: an offer may name a missing call.
    for oferta, convocatorias in (("F0011", "F0009"), ("F0012", "F0010")):
        propios = {descifra(l)[:5] for l in m[convocatorias]}
        dentro = [l for l in todas[oferta] if descifra(l)[:5] in propios]
        fuera = [l for l in todas[oferta] if descifra(l)[:5] not in propios][:2]
        m[oferta] = dentro + fuera
    m["F0007"] = [l for l in todas["F0007"] if descifra(l)[:5] in codigos][:60]
    m["F0008"] = [l for l in todas["F0008"] if descifra(l)[:5] in codigos][:60]
    return m


def main():
    programa = sys.argv[1] if len(sys.argv) > 1 else os.path.join(RAIZ, "build", "marbel")
    ficheros = os.path.join(programa, "ficheros")
    if not os.path.isfile(os.path.join(ficheros, "F0001.enc")):
        sys.exit("No hay catálogo en %s: compile antes marbel_datos" % ficheros)

    # The sample program folder.
    m = muestra_catalogo(ficheros)
    muestra = os.path.join(FUZZ, "muestra")
    for n, ls in m.items():
        escribe(os.path.join(muestra, "ficheros", n + ".enc"), texto(ls))
    with open(os.path.join(ficheros, "FicheroTexto.txt"), "rb") as f:
        escribe(os.path.join(muestra, "ficheros", "FicheroTexto.txt"), f.read())
    with open(os.path.join(programa, "conf.xml"), "rb") as f:
        conf = f.read()
    escribe(os.path.join(muestra, "conf.xml"), conf)

    def contenido(nombre):
        ruta = os.path.join(muestra, nombre if nombre == "conf.xml" else os.path.join("ficheros", nombre))
        if "." not in nombre:
            ruta += ".enc"
        with open(ruta, "rb") as f:
            return f.read()

    # Catalog seeds: the picking byte, then the file.
    corpus = os.path.join(FUZZ, "corpus")
    for i, n in enumerate(CARGADORES):
        escribe(os.path.join(corpus, "catalogo", "%02d-%s" % (i, n)), bytes([i]) + contenido(n))
    cuerpos = contenido("F0004").split(b"\r\n")
    # A byte that leaves the code page when unscrambled (0xFB + 5 > 0xFF), on the third line.
    roto = cuerpos[:2] + [cuerpos[2][:3] + b"\xfb" + cuerpos[2][4:]] + cuerpos[3:]
    escribe(os.path.join(corpus, "catalogo", "danado-F0004-caracter"), bytes([0]) + b"\r\n".join(roto))
    convocatorias = contenido("F0010")
    escribe(os.path.join(corpus, "catalogo", "danado-F0010-cortado"), bytes([8]) + convocatorias[: len(convocatorias) // 3])
    escribe(os.path.join(corpus, "catalogo", "danado-F0008-saltos-cr"), bytes([5]) + contenido("F0008").replace(b"\r\n", b"\r"))
    escribe(os.path.join(corpus, "catalogo", "danado-vacio"), bytes([1]))

    for i, n in enumerate(FICHEROS_CARGA):
        if n in ("F0004", "F0009", "F0013", "FicheroTexto.txt", "conf.xml"):
            escribe(os.path.join(corpus, "carga_catalogo", "%02d-%s" % (i, n)), bytes([i]) + contenido(n))
    escribe(os.path.join(corpus, "carga_catalogo", "danado-F0004-caracter"), bytes([3]) + b"\r\n".join(roto))
    escribe(os.path.join(corpus, "carga_catalogo", "danado-F0010-cortado"),
            bytes([9]) + convocatorias[: len(convocatorias) // 3])
    escribe(os.path.join(corpus, "carga_catalogo", "danado-conf-sin-nombre"),
            bytes([17]) + conf.replace(b' Nombre="', b' Titulo="'))
    escribe(os.path.join(corpus, "carga_catalogo", "danado-F0015-vacio"), bytes([14]))

    # The sample application: its list file and its document, and two templates.
    temp = os.path.join(ficheros, "temp")
    with open(os.path.join(temp, "11111111H____A50A.xml"), "rb") as f:
        lista = f.read()
    escribe(os.path.join(corpus, "lista_solicitud", "ejemplo.xml"), lista)
    escribe(os.path.join(corpus, "lista_solicitud", "danado-cortado.xml"), lista[: len(lista) // 2])
    for nombre in ("Vacantes", "Cursos"):
        abre, cierra = ("<%s>" % nombre).encode(), ("</%s>" % nombre).encode()
        i, j = lista.find(abre), lista.find(cierra)
        if i >= 0 and j >= 0:
            escribe(os.path.join(corpus, "lista_solicitud", "danado-sin-%s.xml" % nombre.lower()),
                    lista[:i] + lista[j + len(cierra):])

    with open(os.path.join(temp, "11111111H____A50A.doc"), "rb") as f:
        doc = f.read()
    escribe(os.path.join(corpus, "documento", "ejemplo.doc"), doc)
    for clave, variante in (("DOT_11111", "W97"), ("DOT_10100", "WXP")):
        with open(os.path.join(ficheros, clave, "Plantilla%s.dot" % variante), "rb") as f:
            escribe(os.path.join(corpus, "documento", "%s-%s.dot" % (clave, variante)), f.read())
    escribe(os.path.join(corpus, "documento", "danado-cortado.doc"), doc[: len(doc) // 2])
    # The same package with its main part damaged: the ZIP reads, the XML does not.
    entrada = zipfile.ZipFile(io.BytesIO(doc))
    salida = io.BytesIO()
    with zipfile.ZipFile(salida, "w", zipfile.ZIP_DEFLATED) as z:
        for info in entrada.infolist():
            datos = entrada.read(info.filename)
            if info.filename == "word/document.xml":
                datos = datos[: len(datos) // 2]
            z.writestr(info.filename, datos)
    escribe(os.path.join(corpus, "documento", "danado-xml-cortado.doc"), salida.getvalue())


if __name__ == "__main__":
    main()
