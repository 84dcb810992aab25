#!/usr/bin/env python3
"""Pruebas del comprobador de capas: un árbol pequeño escrito aquí mismo, con una
tabla de casos (cada uno cambia una cosa del árbol en regla), y una copia del árbol
real del repositorio con una inclusión prohibida puesta a propósito."""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

AQUI = Path(__file__).resolve().parent
COMPROBADOR = AQUI / "comprobar_capas.py"
RAIZ_REAL = AQUI.parent.parent

README = """# Prueba

## Cómo está organizado el código

```
comun      usa nada
fel        usa comun
revision   usa comun, fel
ui (Qt)    usa comun, revision
lote       usa comun, revision
```

## Otra sección
"""

ARBOL = {
    "README.md": README,
    "src/comun/texto.h": '#pragma once\n#include <string>\n',
    "src/comun/CMakeLists.txt": "add_library(kestrova_comun STATIC texto.cpp)\n",
    "src/fel/lector.h": '#pragma once\n#include "comun/texto.h"\n',
    "src/fel/CMakeLists.txt": "add_library(kestrova_fel STATIC lector.cpp)\n"
                              "target_link_libraries(kestrova_fel PUBLIC kestrova_comun)\n",
    "src/revision/lectura.cpp": '#include "fel/lector.h"\n#include "revision/lectura.h"\n',
    "src/revision/CMakeLists.txt": "target_link_libraries(kestrova_revision PRIVATE kestrova_fel kestrova_comun)\n",
    "src/ui/ventana.cpp": '#include <QWidget>\n#include "revision/lectura.h"\n',
    "src/ui/CMakeLists.txt": "target_link_libraries(kestrova_ui PUBLIC kestrova_revision Qt6::Widgets)\n",
    "src/lote/main.cpp": '#include "comun/texto.h"\n#include "revision/lectura.h"\n',
    "src/lote/CMakeLists.txt": "# kestrova_fel en un comentario no cuenta\n"
                               "target_link_libraries(kestrova-lote PRIVATE kestrova_revision kestrova_lote_json)\n",
}


def escribir(raiz: Path, archivos):
    for ruta, texto in archivos.items():
        destino = raiz / ruta
        destino.parent.mkdir(parents=True, exist_ok=True)
        destino.write_text(texto, encoding="utf-8")


def comprobar(raiz: Path):
    r = subprocess.run([sys.executable, str(COMPROBADOR), str(raiz)], capture_output=True, text=True)
    return r.returncode, r.stdout


class ArbolPequeno(unittest.TestCase):
    def test_el_arbol_en_regla_pasa(self):
        with tempfile.TemporaryDirectory() as d:
            escribir(Path(d), ARBOL)
            self.assertEqual(comprobar(Path(d)), (0, ""))

    def test_cada_falta_se_detecta_y_se_nombra(self):
        casos = [
            ("una interfaz incluye un encabezado de fel/",
             {"src/lote/main.cpp": '#include "fel/lector.h"\n'},
             'src/lote/main.cpp:1: lote incluye fel/lector.h, pero lote no usa fel en la tabla de capas'),
            ("una interfaz enlaza el lector",
             {"src/ui/CMakeLists.txt": "target_link_libraries(kestrova_ui PUBLIC kestrova_revision\n  kestrova_fel)\n"},
             "src/ui/CMakeLists.txt:1: kestrova_ui enlaza kestrova_fel, pero ui no usa fel en la tabla de capas"),
            ("una flecha hacia arriba",
             {"src/fel/lector.h": '#pragma once\n#include "comun/texto.h"\n#include "revision/lectura.h"\n'},
             "src/fel/lector.h:3: fel incluye revision/lectura.h, pero fel no usa revision en la tabla de capas"),
            ("el núcleo incluye Qt",
             {"src/revision/lectura.cpp": '#include <QString>\n'},
             "src/revision/lectura.cpp:1: revision incluye un encabezado de Qt y no es (Qt)"),
            ("el núcleo enlaza Qt",
             {"src/lote/CMakeLists.txt": "target_link_libraries(kestrova-lote PRIVATE kestrova_revision Qt6::Core)\n"},
             "src/lote/CMakeLists.txt:1: kestrova-lote enlaza Qt6::Core y lote no es (Qt)"),
            ("una carpeta que la tabla no declara",
             {"src/nueva/x.h": "#pragma once\n"},
             "src/nueva/ no está en la tabla de capas del README"),
            ("una tabla con un ciclo",
             {"README.md": README.replace("comun      usa nada", "comun      usa fel")},
             "la tabla de capas tiene un ciclo: comun → fel → comun"),
            ("una tabla que nombra una carpeta que no existe",
             {"README.md": README.replace("lote       usa comun, revision", "lote       usa comun, revisiones")},
             "la tabla de capas dice que lote usa revisiones, que no es una carpeta de src/"),
            ("un README sin la tabla",
             {"README.md": "# Prueba\n\n## Cómo está organizado el código\n\nTexto sin bloque.\n"},
             "la sección «Cómo está organizado el código» no tiene la tabla de capas"),
        ]
        for nombre, cambios, esperada in casos:
            with self.subTest(nombre), tempfile.TemporaryDirectory() as d:
                raiz = Path(d)
                escribir(raiz, {**ARBOL, **cambios})
                codigo, salida = comprobar(raiz)
                self.assertEqual(codigo, 1, salida)
                self.assertIn(esperada, salida)


class ArbolReal(unittest.TestCase):
    def test_el_repositorio_respeta_su_tabla(self):
        codigo, salida = comprobar(RAIZ_REAL)
        self.assertEqual(codigo, 0, salida)

    def test_una_copia_donde_kestrova_lote_incluye_el_lector_falla(self):
        with tempfile.TemporaryDirectory() as d:
            raiz = Path(d)
            shutil.copy(RAIZ_REAL / "README.md", raiz / "README.md")
            shutil.copytree(RAIZ_REAL / "src", raiz / "src")
            main = raiz / "src" / "lote" / "main.cpp"
            main.write_text('#include "fel/lector.h"\n' + main.read_text(encoding="utf-8"), encoding="utf-8")
            codigo, salida = comprobar(raiz)
            self.assertEqual(codigo, 1)
            self.assertIn("src/lote/main.cpp:1: lote incluye fel/lector.h, pero lote no usa fel", salida)


if __name__ == "__main__":
    unittest.main()
