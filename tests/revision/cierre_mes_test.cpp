// El cierre del mes por dentro: de qué cliente es el nombre de una carpeta, la lectura
// de las dos operaciones en una pasada frente a dos lecturas de la carpeta, la carpeta
// de salida de un cliente con un nombre hostil, el avance y la cancelación.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../fel/documento_prueba.h"
#include "../clientes/carpeta_prueba.h"
#include "clientes/registro_clientes.h"
#include "comun/campos.h"
#include "fel/lector.h"
#include "revision/cierre_mes.h"
#include "revision/reparto_clientes.h"

namespace kestrova::revision {
namespace {

namespace fs = std::filesystem;
namespace campo = comun::campo;

const std::vector<comun::ClienteForm> GUARDADOS = {
    {"Distribuidora El Quetzal, S.A.", "EL QUETZAL", "1234567K", "", "General"},
    {"Ferretería La Escuadra, S.A.", "LA ESCUADRA", "4455667", "88990", "General"},
    {"Abarrotería ABC", "ABC", "1112223", "", "General"},
    {"ABC del Sur", "ABC DEL SUR", "3334445", "", "General"},
    {"Café Ñandú", "", "5556667", "", "General"},  // sin nombre comercial: cuenta la razón social
};

TEST(RepartoClientes, DeQueClienteEsUnNombre) {
  struct Caso {
    std::string nombre;
    std::vector<std::size_t> clientes;
  };
  const std::vector<Caso> casos = {
      {"EL QUETZAL (1234567-K)", {0}},
      {"1234567k", {0}},
      {"compras 1234567 K", {}},  // el NIT partido no es una palabra
      {"el quetzal enero", {0}},
      {"Quetzal", {}},
      {"88990.zip", {1}},  // el ID también dice de quién es
      {"La  Escuadra - enero", {1}},
      {"ABC", {2}},
      {"ABC del sur", {3}},  // "ABC" está dentro de "ABC DEL SUR": gana el más largo
      {"ABCD", {}},
      {"cafe nandu", {4}},
      {"4455667 y 1234567K", {0, 1}},  // dos clientes: nunca se adivina
      {"EL QUETZAL y LA ESCUADRA", {0, 1}},
      {"Papeles varios", {}},
  };
  for (const Caso& c : casos) EXPECT_EQ(clientes_del_nombre(c.nombre, GUARDADOS), c.clientes) << c.nombre;
}

std::string dte(const std::string& autorizacion, const std::string& emisor, const std::string& receptor) {
  fel::prueba::Documento d;
  d.emisor = R"(<dte:Emisor AfiliacionIVA="GEN" CodigoEstablecimiento="1" NITEmisor=")" + emisor +
             R"(" NombreComercial="E" NombreEmisor="E"/>)";
  d.receptor = R"(<dte:Receptor IDReceptor=")" + receptor + R"(" NombreReceptor="R"/>)";
  d.certificacion = R"(<dte:Certificacion><dte:NumeroAutorizacion Numero="1" Serie="S">)" + autorizacion +
                    "</dte:NumeroAutorizacion></dte:Certificacion>";
  return d.xml();
}

// Los números de autorización leídos, en orden alfabético.
std::vector<std::string> autorizaciones(const comun::ResultadoLectura& r) {
  std::vector<std::string> s;
  for (const auto& d : r.datos) s.push_back(d.texto(campo::NUMERO_CERTIFICACION));
  std::sort(s.begin(), s.end());
  return s;
}

// Una sola pasada da lo mismo que leer la carpeta dos veces, una por operación:
// documentos, filas, errores, repetidos y anulaciones.
TEST(RepartoClientes, UnaPasadaDaLoMismoQueDosLecturas) {
  fel::prueba::CarpetaTemporal c;
  c.escribir("a.xml", dte("A", "1234567K", "CF"));
  c.escribir("b.xml", dte("B", "4455667", "1234567K"));
  c.escribir("c.xml", dte("C", "1234567K", "4455667"));
  c.escribir("copia.xml", dte("A", "1234567K", "CF"));
  c.escribir("roto.xml", "<dte:GTDocumento");
  c.escribir("anula.xml", fel::prueba::anulacion("C", "1234567K", "4455667"));
  c.escribir("ajeno.xml", dte("Z", "9998887", "CF"));
  const std::vector<std::string> ids = {"1234567K", "4455667"};
  std::vector<fs::path> archivos;
  for (const auto& e : fs::directory_iterator(c.ruta())) archivos.push_back(e.path());
  for (unsigned hilos : {1u, 3u}) {
    SCOPED_TRACE(hilos);
    const fel::LecturaAmbas ambas = fel::procesar_archivos_xml_ambas(archivos, ids, nullptr, hilos);
    const auto ventas = fel::procesar_carpeta_xml(c.ruta(), "VENTAS", ids, nullptr, hilos);
    const auto compras = fel::procesar_carpeta_xml(c.ruta(), "COMPRAS", ids, nullptr, hilos);
    for (const auto& [una, otra] : {std::pair{&ambas.ventas, &ventas}, std::pair{&ambas.compras, &compras}}) {
      EXPECT_EQ(una->datos, otra->datos);
      EXPECT_EQ(una->filas_itemizadas, otra->filas_itemizadas);
      EXPECT_EQ(una->errores, otra->errores);
      EXPECT_EQ(una->repetidos, otra->repetidos);
    }
    EXPECT_EQ(autorizaciones(ambas.ventas), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(ambas.ventas.repetidos, 1u);
    EXPECT_EQ(autorizaciones(ambas.compras), (std::vector<std::string>{"B", "C"}));
  }
}

// Los sueltos se leen una vez y cada documento va a cada cliente al que toca.
TEST(RepartoClientes, CadaSueltoVaACadaClienteQueLeToca) {
  fel::prueba::CarpetaTemporal c;
  c.escribir("b.xml", dte("B", "4455667", "1234567K"));
  c.escribir("a.xml", dte("A", "1234567K", "CF"));
  c.escribir("roto.xml", "<dte:GTDocumento");
  const std::vector<fs::path> archivos = {c.ruta() / "a.xml", c.ruta() / "b.xml", c.ruta() / "roto.xml"};
  LecturaRepartida r = leer_y_repartir(archivos, {{"1234567K"}, {"4455667", "88990"}}, 2);
  ASSERT_EQ(r.clientes.size(), 2u);
  EXPECT_EQ(autorizaciones(r.clientes[0].ventas), (std::vector<std::string>{"A"}));
  EXPECT_EQ(autorizaciones(r.clientes[0].compras), (std::vector<std::string>{"B"}));
  EXPECT_EQ(autorizaciones(r.clientes[1].ventas), (std::vector<std::string>{"B"}));
  EXPECT_TRUE(r.clientes[1].compras.datos.empty());
  EXPECT_EQ(r.clientes[0].ventas.filas_itemizadas.size(), 1u);
  ASSERT_EQ(r.errores.size(), 1u);  // el dañado, una vez aunque falle en las dos operaciones
  EXPECT_NE(r.errores[0].find("roto.xml"), std::string::npos);

  // Uno que el cliente ya tiene en su carpeta cuenta una vez.
  comun::ResultadoLectura propio;
  propio.datos = r.clientes[1].ventas.datos;
  sumar_sueltos(propio, std::move(r.clientes[1].ventas));
  EXPECT_EQ(propio.datos.size(), 1u);
  EXPECT_EQ(propio.repetidos, 1u);
}

TEST(CierreMes, LaCarpetaDeUnClienteNuncaSaleDeLaSalida) {
  const fs::path salida = "/tmp/salida";
  struct Caso {
    std::string comercial;
    std::string carpeta;
  };
  const std::vector<Caso> casos = {
      {"EL QUETZAL", "EL QUETZAL (123)"},
      {"../../etc", "etc (123)"},
      {"..", "(123)"},
      {"A/B\nC", "A B C (123)"},
      {"  ", "Razón (123)"},
  };
  for (const Caso& c : casos) {
    const fs::path p = carpeta_del_cliente(salida, {"Razón", c.comercial, "123", "", ""});
    EXPECT_EQ(p.parent_path(), salida) << c.comercial;
    EXPECT_EQ(p.filename().string(), c.carpeta) << c.comercial;
  }
}

class CierreMesOficina : public clientes::prueba::CarpetaPrueba {
 protected:
  void SetUp() override {
    CarpetaPrueba::SetUp();
    ASSERT_TRUE(clientes::save_clientes_form(GUARDADOS, {}));
    for (const auto& [carpeta, emisor] : {std::pair{"EL QUETZAL", "1234567K"}, std::pair{"LA ESCUADRA", "4455667"},
                                          std::pair{"ABC", "1112223"}}) {
      fs::create_directories(raiz_ / "mes" / carpeta);
      std::ofstream(raiz_ / "mes" / carpeta / "v.xml") << dte(std::string("V-") + emisor, emisor, "CF");
    }
  }
  PedidoCierre pedido() const {
    PedidoCierre p;
    p.carpeta_raiz = raiz_ / "mes";
    p.mes = "Enero";
    p.anio = "2025";
    p.carpeta_salida = raiz_ / "salida";
    p.formatos = {FormatoLibro::excel};
    return p;
  }
};

// Cada cliente empieza después de su aviso y de la pregunta, en orden, también con
// varios a la vez: cancelar al avisar el segundo deja entero el primero, el segundo
// sin nada escrito y dicho, y ninguno más.
TEST_F(CierreMesOficina, AvisaElAvanceYCancelarDejaLoCerrado) {
  for (unsigned hilos : {1u, 0u}) {
    SCOPED_TRACE(hilos);
    fs::remove_all(raiz_ / "salida");
    PedidoCierre p = pedido();
    p.hilos = hilos;
    std::vector<AvanceCierre> avances;
    const CierreHecho hecho = cerrar_mes(
        p, {}, [&](const AvanceCierre& a) { avances.push_back(a); },
        [&] { return !avances.empty() && avances.back().cliente == 2; });
    EXPECT_TRUE(hecho.cancelado);
    ASSERT_EQ(hecho.resultado.clientes.size(), 2u);
    EXPECT_EQ(hecho.resultado.clientes[0].estado, comun::EstadoCierre::limpio);
    EXPECT_EQ(hecho.resultado.clientes[0].ventas.archivos.size(), 2u);
    EXPECT_EQ(hecho.resultado.clientes[1].nit, "4455667");
    EXPECT_EQ(hecho.resultado.clientes[1].motivo, MOTIVO_CLIENTE_CANCELADO);
    EXPECT_FALSE(fs::exists(raiz_ / "salida" / "LA ESCUADRA (4455667)"));
    EXPECT_FALSE(hecho.indice.has_value());  // un cierre cancelado no deja índice
    EXPECT_FALSE(fs::exists(raiz_ / "salida" / "Cierre Enero 2025.xlsx"));
    ASSERT_EQ(avances.size(), 3u);
    EXPECT_EQ(avances[0].cliente, 0u);
    EXPECT_EQ(avances[0].clientes, GUARDADOS.size());
    EXPECT_EQ(avances[1].cliente, 1u);
    EXPECT_EQ(avances[1].nombre, "EL QUETZAL");
    EXPECT_EQ(avances[2].cliente, 2u);
    if (hilos == 1) {
      EXPECT_EQ(avances[2].documentos_leidos, 1u);
    }
  }
}

// Un aviso de avance que lanza detiene el cierre con ese mismo fallo, con uno o con
// varios clientes a la vez (ningún cliente queda esperando ni empieza después).
TEST_F(CierreMesOficina, UnAvisoQueFallaLlegaAQuienLlama) {
  for (unsigned hilos : {1u, 0u}) {
    SCOPED_TRACE(hilos);
    PedidoCierre p = pedido();
    p.hilos = hilos;
    EXPECT_THROW(cerrar_mes(p, {},
                            [](const AvanceCierre& a) {
                              if (a.cliente == 2) throw std::runtime_error("aviso");
                            }),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(raiz_ / "salida" / "ABC (1112223)"));
  }
}

TEST_F(CierreMesOficina, UnPedidoQueNoSePuedeCumplirNoEscribeNada) {
  struct Caso {
    std::string nombre;
    std::function<void(PedidoCierre&)> cambiar;
  };
  const std::vector<Caso> casos = {
      {"mes", [](PedidoCierre& p) { p.mes = "Enerito"; }},
      {"año", [](PedidoCierre& p) { p.anio = "25"; }},
      {"raíz", [](PedidoCierre& p) { p.carpeta_raiz /= "no-existe"; }},
      {"NIT", [](PedidoCierre& p) { p.nits = {"1234567K", "999"}; }},
      {"formatos", [](PedidoCierre& p) { p.formatos.clear(); }},
  };
  for (const Caso& c : casos) {
    PedidoCierre p = pedido();
    c.cambiar(p);
    EXPECT_TRUE(problema_pedido_cierre(p).has_value()) << c.nombre;
    EXPECT_THROW(cerrar_mes(p, {}), PedidoCierreInvalido) << c.nombre;
    EXPECT_FALSE(fs::exists(raiz_ / "salida")) << c.nombre;
  }
}

}  // namespace
}  // namespace kestrova::revision
