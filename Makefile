# Kestrova: dos órdenes para empezar en una máquina nueva.
#   make run    instala lo necesario, compila y abre el programa
#   make test   instala lo necesario, compila y pasa todas las pruebas
#   make bench  mediciones de rendimiento (compilación optimizada)

NPROC := $(shell nproc 2>/dev/null || echo 2)
RELEASE := build/release
DEBUG := build/debug

.PHONY: run test bench deps compilar compilar-debug

deps:
	bash scripts/instalar-dependencias.sh

compilar: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(NPROC)

compilar-debug: deps
	cmake -S . -B $(DEBUG) -G Ninja -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(DEBUG) -j $(NPROC)

run: compilar
	$(RELEASE)/src/app/kestrova

test: compilar-debug
	ctest --test-dir $(DEBUG) --output-on-failure -j $(NPROC)

bench: compilar
	cmake --build $(RELEASE) --target bench_todo
