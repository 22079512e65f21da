// A design with one shader layer, for the tests of pages that carry the shader script.
export const SHADER_SOURCE = `export function Glow() {
  return (
    <div style={{ width: 300, height: 200 }}>
      <plovik-shader shader="mesh-gradient" colors="#ff0000 #0000ff" speed="0" style={{ display: 'block', width: 300, height: 200 }} />
    </div>
  )
}

export const canvas = {
  pages: [{ name: 'Home', items: [{ render: Glow, x: 0, y: 0, width: 300, height: 200 }] }],
}
`;
