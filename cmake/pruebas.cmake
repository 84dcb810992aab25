# Las pruebas lentas (más de unas tres décimas en la compilación de depuración)
# llevan la etiqueta "lentas" y todas las demás "rapidas": `ctest -L rapidas`
# corre en unos segundos lo que conviene pasar a cada cambio y `ctest` lo corre
# todo. Una sola lista para todos los ejecutables: un nombre que no está en uno
# simplemente no filtra nada ahí.
set(KESTROVA_PRUEBAS_LENTAS
  # entradas enormes a propósito (archivos de cien megas, millones de cadenas)
  ConfiguracionHostil.ArchivoDeCincuentaMegasSeLeeYSeConservaAlGuardar
  LectorLibro.CincuentaMillonesDeCadenasVaciasSeRechazan
  LectorLibro.BombaZipSeCortaAlPasarElLimite
  LectorLibro.UnaCadenaCompartidaEnMilesDeCeldasSeGuardaUnaVez
  LectorXls.MillonesDeCadenasCompartidasSeRechazan
  FelHostil.ArchivosDeCienMegasSeLeenConMemoriaAcotada
  Zip.UnaBombaSeRechazaSinDescomprimirla
  Zip.UnZipPequenoNoTomaTodaLaMemoria
  LecturaSeguida.VariosHilosDanLoMismoQueUno
  SalidaJson.ArbolesAlAzarConVaciosYAnidadosComoLaBiblioteca
  LectorXlsArchivos.LibroEstropeadoNoRompeElLector
  LectorLibro.XlsxEstropeadoNoRompeElLector
  LibrosHostiles.CadaLibroMaloDaUnErrorClaroYNoSeGuardaNada
  ListaHostil.UnMillonDeFilas
  # plazos del servicio del tipo de cambio que se agotan de verdad contra el
  # servidor local (lo que se mide es que el corte llega)
  TipoCambioPlazos.CadaOperacionUsaSuPropioPlazo
  TipoCambioDia.ElPlazoCubreLaPeticionEntera
  TipoCambioDia.SinConexionOSinRespuestaDaLaTernaDeRespaldo
  TipoCambioDia.VerificaElCertificadoDelServidor
  TipoCambioFecha.SinConexionOSinRespuestaAgotaLosOchoDias
  TipoCambioHostil.*
  BusquedaPorRango.*
  HistorialTasas.UnaPeticionQueVenceSuPlazoTerminaSinEscribirNada
  FalloTipoCambio.LaTasaDelDiaDicePorQueNoLaHay
  FalloTipoCambio.LaPeticionLanzaSuClaseConSuFrase
  # cerrojos que otro proceso no suelta: se espera el plazo entero
  Configuracion.UnCerrojoQueOtroProcesoNoSueltaNoCuelgaElGuardado
  LoteClientesImportar.UnCerrojoQueNadieSueltaNoLaCuelga
  ReportesLote.UnCerrojoQueNadieSueltaNoDetieneLaExportacion
  # procesos hijos que escriben libros grandes, o varios a la vez
  FallosEscritura.LibrosDeResumenEnAmbosModos
  FallosEscritura.LibrosDeComprasYVentasEnXlsxYPdf
  FallosEscritura.ArchivoDeConfiguracion
  CierreForzado.MatarAlEscritorEnCadaPuntoNoDejaTemporalesNiArchivosCortados
  CierreForzado.DiscoLlenoDaUnaFraseEnCastellano
  HistorialTasas.EscriturasAlMismoTiempoNoPierdenTasas
  LoteLeerBytes.*
  LoteMemoria.*
  LoteClientesImportar.ImportacionesSimultaneasNoPierdenClientes
  LoteAyuda.*
  LoteManual.*
  VentanaClientes.GuardadosEImportacionesSimultaneosNoPierdenNada
  # libros de miles de filas, leídos de vuelta
  EscritorXlsx.UnaHojaLargaConservaCadaFilaYElValorDeLaSuma
  LibroPdf.MilDocumentosSePaginanFilaPorFila
  LibroPdf.UnFolioInicialFueraDeRangoSeRechazaYElMayorNumeraTodasLasPaginas
  LibrosExcel.VariosDocumentosNotasYExportaciones
  LibrosExcel.ReemplazaUnLibroAnterior
  LibroResumen.ColumnasNegadasYSumadasDeCadaModo
  DocumentosReales.*
  # avisos de la ventana principal que esperan su temporizador
  VentanaPrincipalPrueba.ElAvisoDeFelVigentesDesaparece
)
list(JOIN KESTROVA_PRUEBAS_LENTAS ":" KESTROVA_FILTRO_LENTAS)

# kestrova_prueba(NOMBRE FUENTES a.cpp b.cpp LIBS lib1 lib2)
# Crea un ejecutable de GoogleTest y registra sus casos en ctest, cada uno con su
# etiqueta ("rapidas" o "lentas", según la lista de arriba).
# Las pruebas conocen la raíz del repositorio (KESTROVA_DIR_FUENTES), la carpeta
# compartida (KESTROVA_DIR_COMPARTIDO) y la carpeta de compilación (KESTROVA_DIR_BINARIO).
function(kestrova_prueba nombre)
  cmake_parse_arguments(P "" "" "FUENTES;LIBS" ${ARGN})
  add_executable(${nombre} ${P_FUENTES})
  target_link_libraries(${nombre} PRIVATE ${P_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${nombre} PRIVATE
    KESTROVA_DIR_FUENTES="${CMAKE_SOURCE_DIR}"
    KESTROVA_DIR_COMPARTIDO="${KESTROVA_DIR_COMPARTIDO}"
    KESTROVA_DIR_BINARIO="${CMAKE_BINARY_DIR}")
  if(KESTROVA_SANITIZADORES)
    target_sources(${nombre} PRIVATE ${CMAKE_SOURCE_DIR}/tests/opciones_sanitizadores.cpp)
  endif()
  # NO_PRETTY_VALUES: el nombre de un caso de una tabla es el que le da la tabla
  # ("Casos/FiltroCliente.X/IdAlterno"), sin los bytes del parámetro detrás.
  gtest_discover_tests(${nombre} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_FILTER "-${KESTROVA_FILTRO_LENTAS}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS rapidas)
  gtest_discover_tests(${nombre} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_FILTER "${KESTROVA_FILTRO_LENTAS}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS lentas)
endfunction()

# kestrova_prueba_en_pantallas(EJECUTABLE CASO)
# Corre el caso CASO de EJECUTABLE una vez más en cada pantalla de los contadores (la
# pantalla de la plataforma offscreen la arma tests/ui/pantalla_prueba.h). Pasa solo si
# ese caso corrió y pasó: un nombre que ya no existe no pasa en silencio.
function(kestrova_prueba_en_pantallas ejecutable filtro)
  foreach(pantalla 1024x768 1280x720 1366x768 1920x1080@150)
    string(REPLACE "@" "_al_" nombre "${pantalla}")
    add_test(NAME "${filtro}.en_${nombre}" COMMAND ${ejecutable} --gtest_filter=${filtro})
    set_tests_properties("${filtro}.en_${nombre}" PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KESTROVA_PANTALLA_PRUEBA=${pantalla}" LABELS rapidas
      PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\.")
  endforeach()
endfunction()
