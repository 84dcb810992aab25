#!/usr/bin/env python3
"""Comprueba que el código respeta la tabla de capas del README.

La tabla es el bloque de código de la sección «Cómo está organizado el código» del
README.md, una línea por carpeta de src/:

    reportes      usa comun
    ui (Qt)       usa comun, revision

Cada carpeta solo puede incluir encabezados («#include "x/…"») de sí misma y de
las carpetas que usa, y solo enlazar (target_link_libraries de su CMakeLists.txt)
los objetivos de esas carpetas. Solo las carpetas marcadas (Qt) incluyen
encabezados de Qt o enlazan Qt. Toda carpeta de src/ está en la tabla y la tabla
no tiene ciclos. Sale con 0 si todo cumple; si no, con 1 y una línea por falta.

Uso: comprobar_capas.py RAIZ_DEL_REPOSITORIO
"""

import re
import sys
from pathlib import Path

TITULO_SECCION = "## Cómo está organizado el código"
LINEA_TABLA = re.compile(r"^(?P<carpeta>[a-z_]+)(?P<qt>\s+\(Qt\))?\s+usa\s+(?P<usadas>.+?)\s*$")
INCLUSION = re.compile(r'^\s*#\s*include\s+"(?P<ruta>[^"]+)"')
INCLUSION_QT = re.compile(r"^\s*#\s*include\s+<Q[A-Za-z]*>")
ENLACE = re.compile(r"target_link_libraries\s*\((?P<cuerpo>[^)]*)\)", re.S)
OBJETIVO = re.compile(r"\bkestrova[-_][a-z_-]+|\bkestrova\b")
FUENTES = (".h", ".cpp")


class TablaInvalida(Exception):
    pass


def leer_tabla(readme: Path):
    """{carpeta: (usa Qt, {carpetas que usa})}, del primer bloque de la sección."""
    lineas = readme.read_text(encoding="utf-8").splitlines()
    try:
        inicio = lineas.index(TITULO_SECCION)
    except ValueError:
        raise TablaInvalida(f"{readme}: falta la sección «{TITULO_SECCION[3:]}»")
    tabla = {}
    dentro = False
    for numero, linea in enumerate(lineas[inicio + 1:], start=inicio + 2):
        if linea.startswith("## "):
            break
        if linea.startswith("```"):
            if dentro:
                break
            dentro = True
            continue
        if not dentro or not linea.strip():
            continue
        m = LINEA_TABLA.match(linea)
        if not m:
            raise TablaInvalida(f"{readme}:{numero}: no es una línea de la tabla de capas: {linea.strip()}")
        usadas = m["usadas"].strip()
        nombres = set() if usadas == "nada" else {u.strip() for u in usadas.split(",")}
        if m["carpeta"] in tabla:
            raise TablaInvalida(f"{readme}:{numero}: {m['carpeta']} está dos veces en la tabla")
        tabla[m["carpeta"]] = (bool(m["qt"]), nombres)
    if not tabla:
        raise TablaInvalida(f"{readme}: la sección «{TITULO_SECCION[3:]}» no tiene la tabla de capas")
    return tabla


def ciclo(tabla):
    """Un ciclo de la tabla como lista de carpetas (la primera repetida al final), o None."""
    abiertas, cerradas = [], set()

    def visitar(carpeta):
        abiertas.append(carpeta)
        for usada in sorted(tabla.get(carpeta, (False, set()))[1]):
            if usada in abiertas:
                return abiertas[abiertas.index(usada):] + [usada]
            if usada not in cerradas:
                hallado = visitar(usada)
                if hallado:
                    return hallado
        abiertas.pop()
        cerradas.add(carpeta)
        return None

    for carpeta in sorted(tabla):
        if carpeta not in cerradas:
            hallado = visitar(carpeta)
            if hallado:
                return hallado
    return None


def carpeta_de_objetivo(objetivo, carpetas):
    """kestrova_fel -> fel; kestrova-lote y kestrova_lote_json -> lote; kestrova y kestrova_app -> app."""
    if objetivo == "kestrova":
        return "app"
    nombre = objetivo[len("kestrova") + 1:].replace("-", "_")
    for carpeta in sorted(carpetas, key=len, reverse=True):
        if nombre == carpeta or nombre.startswith(carpeta + "_"):
            return carpeta
    return None


def faltas(raiz: Path):
    src = raiz / "src"
    try:
        tabla = leer_tabla(raiz / "README.md")
    except TablaInvalida as e:
        return [str(e)]
    resultado = []
    carpetas = sorted(p.name for p in src.iterdir() if p.is_dir())
    for carpeta in carpetas:
        if carpeta not in tabla:
            resultado.append(f"src/{carpeta}/ no está en la tabla de capas del README")
    for carpeta, (_, usadas) in sorted(tabla.items()):
        if carpeta not in carpetas:
            resultado.append(f"la tabla de capas nombra {carpeta}, que no es una carpeta de src/")
        for usada in sorted(usadas - set(carpetas)):
            resultado.append(f"la tabla de capas dice que {carpeta} usa {usada}, que no es una carpeta de src/")
    vuelta = ciclo(tabla)
    if vuelta:
        resultado.append("la tabla de capas tiene un ciclo: " + " → ".join(vuelta))

    for carpeta in carpetas:
        qt, usadas = tabla.get(carpeta, (False, set()))
        permitidas = usadas | {carpeta}
        for archivo in sorted((src / carpeta).rglob("*")):
            if archivo.suffix not in FUENTES or not archivo.is_file():
                continue
            relativo = archivo.relative_to(raiz)
            for numero, linea in enumerate(archivo.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                m = INCLUSION.match(linea)
                if m and "/" in m["ruta"]:
                    destino = m["ruta"].split("/", 1)[0]
                    if destino in carpetas and destino not in permitidas:
                        resultado.append(f"{relativo}:{numero}: {carpeta} incluye {m['ruta']}, pero {carpeta} no usa "
                                         f"{destino} en la tabla de capas")
                if not qt and INCLUSION_QT.match(linea):
                    resultado.append(f"{relativo}:{numero}: {carpeta} incluye un encabezado de Qt y no es (Qt)")
        cmake = src / carpeta / "CMakeLists.txt"
        if cmake.is_file():
            texto = cmake.read_text(encoding="utf-8")
            sin_comentarios = "\n".join(l.split("#", 1)[0] for l in texto.splitlines())
            for m in ENLACE.finditer(sin_comentarios):
                numero = sin_comentarios[: m.start()].count("\n") + 1
                nombres = m["cuerpo"].split()
                for nombre in nombres[1:]:
                    if OBJETIVO.fullmatch(nombre):
                        destino = carpeta_de_objetivo(nombre, carpetas)
                        if destino is not None and destino not in permitidas:
                            resultado.append(f"src/{carpeta}/CMakeLists.txt:{numero}: {nombres[0]} enlaza {nombre}, "
                                             f"pero {carpeta} no usa {destino} en la tabla de capas")
                    elif not qt and nombre.startswith("Qt"):
                        resultado.append(f"src/{carpeta}/CMakeLists.txt:{numero}: {nombres[0]} enlaza {nombre} "
                                         f"y {carpeta} no es (Qt)")
    return resultado


def main(argv):
    if len(argv) != 2:
        print("Uso: comprobar_capas.py RAIZ_DEL_REPOSITORIO", file=sys.stderr)
        return 2
    lista = faltas(Path(argv[1]))
    for falta in lista:
        print(falta)
    if lista:
        print(f"{len(lista)} {'falta' if len(lista) == 1 else 'faltas'} contra la tabla de capas del README.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
