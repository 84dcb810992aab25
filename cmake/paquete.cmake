# Lo que se instala además de los ejecutables (cada subsistema instala los suyos)
# y el paquete de Debian que arma CPack.
#
#   cmake --install build/release --prefix /usr   instala en el sistema
#   make paquete                                  arma build/release/kestrova_VERSIÓN_ARQ.deb

# El menú de aplicaciones: la entrada del escritorio y el ícono en el tema hicolor.
install(FILES ${CMAKE_SOURCE_DIR}/assets/kestrova.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/icono_kestrova.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME kestrova.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Equipo de Kestrova <kestrova@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Libros de compras y ventas a partir de documentos FEL")
# La descripción larga; CPack pone el resumen como primera línea y da la forma
# del archivo de control (un espacio al comienzo de cada línea).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrova lee los documentos tributarios electrónicos (FEL, en XML)
de una carpeta y prepara resúmenes y los libros de compras y ventas del mes
en Excel (XLSX) y PDF, con el tipo de cambio del día para las facturas en
dólares. Incluye el programa de ventanas y kestrova-lote, la línea de
órdenes para procesar muchos clientes desde un guion.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Las dependencias salen de las bibliotecas compartidas que usan los ejecutables
# (dpkg-shlibdeps); las tipografías las pide la maquetación de las ventanas y el PDF.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
