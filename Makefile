# Kestrova: dos órdenes para empezar en una máquina nueva.
#   make run    instala lo necesario, compila y abre el programa
#   make test   instala lo necesario, compila y pasa todas las pruebas
#   make bench  mediciones de rendimiento (compilación optimizada)
#   make fuzz   fuzzing con libFuzzer, 60 s por objetivo (make fuzz FUZZ_SEGUNDOS=10)

NPROC := $(shell nproc 2>/dev/null || echo 2)
RELEASE := build/release
DEBUG := build/debug
SANITIZADORES := build/sanitizadores
FUZZ := build/fuzz
FUZZ_SEGUNDOS ?= 60

.PHONY: run test bench deps compilar compilar-debug test-san fuzz

deps:
	bash scripts/instalar-dependencias.sh

compilar: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(NPROC)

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
