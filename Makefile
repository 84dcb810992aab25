# Kestrova: dos órdenes para empezar en una máquina nueva.
#   make run    instala lo necesario, compila y abre el programa
#   make test   instala lo necesario, compila y pasa todas las pruebas
#   make bench  mediciones de rendimiento (compilación optimizada)
#   make fuzz   fuzzing con libFuzzer, 60 s por objetivo (make fuzz FUZZ_SEGUNDOS=10)
#   make paquete  el paquete de Debian (build/paquete/kestrova_VERSIÓN_amd64.deb)
#   make windows  compila la capa de plataforma y el núcleo sin Qt para Windows (mingw-w64)
#   make prueba-maquina-nueva  las dos primeras en un Debian 12 recién armado (debootstrap, como root o con sudo)

NPROC := $(shell nproc 2>/dev/null || echo 2)
RELEASE := build/release
DEBUG := build/debug
SANITIZADORES := build/sanitizadores
FUZZ := build/fuzz
PAQUETE := build/paquete
WINDOWS := build/windows
FUZZ_SEGUNDOS ?= 60

.PHONY: run test bench deps compilar compilar-debug test-san fuzz paquete windows prueba-maquina-nueva

deps:
	bash scripts/instalar-dependencias.sh

# Solo los dos programas: make run no espera a que se compilen las pruebas.
compilar: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(NPROC) --target kestrova kestrova-lote

compilar-debug: deps
	cmake -S . -B $(DEBUG) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVA_WERROR=ON
	cmake --build $(DEBUG) -j $(NPROC)

run: compilar
	$(RELEASE)/src/app/kestrova

test: compilar-debug
	ctest --test-dir $(DEBUG) --output-on-failure -j $(NPROC)

bench: compilar
	cmake --build $(RELEASE) --target bench_todo

# Toda la suite con AddressSanitizer y UndefinedBehaviorSanitizer (-O1, sin mediciones).
test-san: deps
	cmake -S . -B $(SANITIZADORES) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
	  -DKESTROVA_SANITIZADORES=ON -DKESTROVA_BENCH=OFF -DKESTROVA_WERROR=ON
	cmake --build $(SANITIZADORES) -j $(NPROC)
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(SANITIZADORES) --output-on-failure -j $(NPROC)

# Objetivos de fuzzing con clang en su propia carpeta; al final, ejecuciones por objetivo.
fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKESTROVA_FUZZ=ON -DKESTROVA_PRUEBAS=OFF -DKESTROVA_BENCH=OFF
	cmake --build $(FUZZ) --target fuzz_todo -j $(NPROC)
	bash fuzz/correr.sh $(FUZZ) $(FUZZ_SEGUNDOS)

# El paquete .deb de la compilación optimizada, solo con el programa (sin pruebas ni
# mediciones): se instala con  sudo apt install ./build/paquete/kestrova_*.deb
# Se compila con -g (no cambia el código generado) para que los símbolos de
# depuración queden aparte, en kestrova-dbgsym_*.ddeb.
paquete: deps
	cmake -S . -B $(PAQUETE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVA_PRUEBAS=OFF -DKESTROVA_BENCH=OFF \
	  -DCMAKE_C_FLAGS=-g -DCMAKE_CXX_FLAGS=-g
	cmake --build $(PAQUETE) -j $(NPROC)
	cd $(PAQUETE) && cpack -G DEB
	@ls $(PAQUETE)/kestrova_*.deb

# La rama de Windows de la capa de plataforma y los archivos del núcleo que no
# necesitan bibliotecas de terceros, con el compilador cruzado de Debian. Solo se
# compila (y se enlaza una prueba pequeña de la capa): no hay Windows donde correrla.
windows: deps
	bash scripts/compilar-windows.sh $(WINDOWS)

# make run y make test como los haría alguien en un Debian 12 recién instalado, con
# un usuario normal con sudo (scripts/prueba-maquina-nueva.sh; necesita root o sudo).
prueba-maquina-nueva:
	bash scripts/prueba-maquina-nueva.sh
