# kestrova_encabezados(OBJETIVO CARPETA): OBJETIVO expone, a sí mismo y a quien lo
# enlace PUBLIC, solo los encabezados de src/CARPETA/, incluidos como "CARPETA/x.h".
# Cada carpeta tiene su propia raíz de inclusión en la compilación
# (encabezados/CARPETA/CARPETA, un enlace a src/CARPETA): así una interfaz que no
# enlaza fel/ no puede incluir "fel/lector.h" aunque viva en el mismo árbol, y el
# compilador hace cumplir la tabla de capas del README por el lado de los encabezados.
function(kestrova_encabezados objetivo carpeta)
  set(raiz ${CMAKE_BINARY_DIR}/encabezados/${carpeta})
  if(NOT EXISTS ${raiz}/${carpeta})
    file(MAKE_DIRECTORY ${raiz})
    file(CREATE_LINK ${KESTROVA_SRC}/${carpeta} ${raiz}/${carpeta} SYMBOLIC)
  endif()
  target_include_directories(${objetivo} PUBLIC ${raiz})
endfunction()
