// A kit of components: their TSX sources by name, and the tokens those sources use.

export interface Kit {
  name: string;
  /** Token values the components' classes rely on, kept only where the theme lacks them. */
  tokens: Record<string, string>;
  /** The values of those tokens in the dark mode, for the tokens whose dark value differs. */
  dark: Record<string, string>;
  /** Each component's TSX source (with its own variant maps), by component name. */
  components: Record<string, string>;
}
